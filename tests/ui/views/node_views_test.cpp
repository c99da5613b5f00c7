// The class tree, the class list and the browser over a tree of nodes built in memory.
#include "test_nodes.h"

#include "ui/views/frame_class_list.h"
#include "ui/views/frame_class_list_with_tools.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"
#include "ui/views/node_fill.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "qt_printers.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// root
//   alpha (beta, gamma (leaf g1)), delta, and the rows a1, a2 under alpha
struct Model
{
    // root holds alpha and delta. alpha holds beta, gamma and the leaf a1, which is alpha's child
    // at index 2; gamma holds deep. Leaves are rows only and never get tree nodes.
    Model()
    {
        alpha = root.add(QStringLiteral("alpha"));
        delta = root.add(QStringLiteral("delta"));
        beta = alpha->add(QStringLiteral("beta"));
        gamma = alpha->add(QStringLiteral("gamma"));
        gamma->add(QStringLiteral("deep"));
        alpha->add_leaf(QStringLiteral("a1"));
    }
    TestNode root{QStringLiteral("root")};
    TestNode *alpha = nullptr;
    TestNode *delta = nullptr;
    TestNode *beta = nullptr;
    TestNode *gamma = nullptr;
};

// Walks every item of the tree and answers the one whose object is the given node. It answers null
// when the node has no item, such as a leaf or a child of a node never expanded.
QTreeWidgetItem *node_of(const QTreeWidget &tree, const t_list_able *object)
{
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree)); *it; ++it) {
        if (object_of(*it) == object)
            return *it;
    }
    return nullptr;
}

QStringList child_names(const QTreeWidgetItem *node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    return names;
}

// Top-level rows only, since the list view is flat.
QStringList row_names(const QTreeWidget &view)
{
    QStringList names;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        names << view.topLevelItem(i)->text(0);
    return names;
}

class NodeViews : public ::testing::Test
{
protected:
    FakeUiServices ui;
    Model model;
    QWidget host;
};

// set_root makes one top-level item for the root, selects it and reports it once through
// on_node_selected. It also reads the root's children, with the busy count back at 0 afterwards.
TEST_F(NodeViews, TheRootIsSelectedAndOpenAndTheFirstNodeNeverCollapses)
{
    Tfr_class_tree tree(&host);
    std::vector<t_list_able *> selected;
    tree.on_node_selected = [&](t_list_able *object) { selected.push_back(object); };
    tree.set_root(&model.root);
    auto *view = child<QTreeWidget>(tree, "tv_class");
    QTreeWidgetItem *root = view->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.get_selected_object(), &model.root);
    EXPECT_EQ(selected, std::vector<t_list_able *>{&model.root});
    EXPECT_EQ(child_names(root), (QStringList{"alpha", "delta"})) << "leaves get no node";
    EXPECT_EQ(tree.get_selected_path(), "\\root");
    EXPECT_GT(model.root.reads, 0) << "a selected container reads its children";
    EXPECT_EQ(ui.busy_count, 0) << "the hourglass went down again";

    // The first node refuses to collapse. Other nodes expand and collapse normally, and their
    // child nodes are made when they are first expanded.
    root->setExpanded(false);
    EXPECT_TRUE(root->isExpanded()) << "collapsing the first node is refused";
    QTreeWidgetItem *alpha = node_of(*view, model.alpha);
    alpha->setExpanded(true);
    EXPECT_EQ(child_names(alpha), (QStringList{"beta", "gamma"})) << "expanding fills the children";
    alpha->setExpanded(false);
    EXPECT_FALSE(alpha->isExpanded());
}

TEST_F(NodeViews, ChangesKeepExpansionAndSelection)
{
    struct Case
    {
        const char *what;
        std::function<void(Model &)> change;
        QStringList alpha_children;
        QString selected_path; // with gamma selected before the change; empty: none
        bool reported_none;
    };
    // Each case builds a fresh model and tree, selects gamma, expands delta and then changes the
    // model. Added, renamed and removed items change only their own nodes and keep the expansion.
    // Removing the selected item or one of its ancestors leaves no selection and reports null
    // once.
    const Case cases[] = {
        {"an added item gets a node", [](Model &m) { m.alpha->add("epsilon"); }, {"beta", "epsilon", "gamma"},
         "\\root\\alpha\\gamma", false},
        {"a renamed item is drawn again", [](Model &m) {
             m.beta->set_name("zeta");
             m.alpha->children()->notify_changed(m.beta);
         },
         {"zeta", "gamma"}, "\\root\\alpha\\gamma", false},
        {"a removed item loses its node", [](Model &m) { m.alpha->children()->remove_item(m.beta); }, {"gamma"},
         "\\root\\alpha\\gamma", false},
        {"the selected item removed leaves no selection", [](Model &m) { m.alpha->children()->remove_item(m.gamma); },
         {"beta"}, "", true},
        {"an ancestor of the selection removed", [](Model &m) { m.root.children()->remove_item(m.alpha); }, {}, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        QWidget parent;
        Tfr_class_tree tree(&parent);
        tree.set_root(&m.root);
        tree.select_path(QStringLiteral("\\root\\alpha\\gamma"));
        auto *view = child<QTreeWidget>(tree, "tv_class");
        node_of(*view, m.delta)->setExpanded(true);
        std::vector<t_list_able *> reported;
        // Set after the first selection, so only reports caused by the change are counted.
        tree.on_node_selected = [&](t_list_able *object) { reported.push_back(object); };

        c.change(m);
        if (QTreeWidgetItem *alpha = node_of(*view, m.alpha)) {
            QStringList names = child_names(alpha);
            names.sort(); // the tree sorts siblings by name
            QStringList expected = c.alpha_children;
            expected.sort();
            EXPECT_EQ(names, expected);
            EXPECT_TRUE(alpha->isExpanded());
        } else {
            EXPECT_TRUE(c.alpha_children.isEmpty());
        }
        EXPECT_TRUE(node_of(*view, m.delta)->isExpanded()) << "other nodes keep their expansion";
        EXPECT_EQ(tree.get_selected_path(), c.selected_path);
        EXPECT_EQ(reported, c.reported_none ? std::vector<t_list_able *>{nullptr} : std::vector<t_list_able *>{});
    }
}

TEST_F(NodeViews, SelectPathWalksAsFarAsTheNamesGo)
{
    struct Case
    {
        const char *path;
        const char *selected;
    };
    // select_path takes backslashes or slashes, ignores blanks before a part and empty parts, and
    // accepts an optional leading root name. It walks down while each part names a child exactly
    // and stops at the last match, still answering true.
    const Case cases[] = {
        {"\\root\\alpha\\gamma", "\\root\\alpha\\gamma"}, // as the tree writes it
        {"alpha/gamma/deep", "\\root\\alpha\\gamma\\deep"},
        {"  alpha\\\\  gamma", "\\root\\alpha\\gamma"}, // blanks before a part, empty parts
        {"\\root\\alpha\\nothing", "\\root\\alpha"},     // a part that names no child
        {"\\ALPHA", "\\root"},                           // names match exactly
        {"", "\\root"},
    };
    Tfr_class_tree tree(&host);
    tree.set_root(&model.root);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(tree.select_path(QString::fromLatin1(c.path)));
        EXPECT_EQ(tree.get_selected_path(), QString::fromLatin1(c.selected));
    }
    // A child named like the root is reached only when the root's name comes first.
    model.root.add(QStringLiteral("root"));
    // In root\root, the first part is taken as the root's name and the second as its child.
    EXPECT_TRUE(tree.select_path(QStringLiteral("root\\root")));
    EXPECT_EQ(tree.get_selected_path(), "\\root\\root");
    // A single root selects the root itself, not its child of the same name.
    EXPECT_TRUE(tree.select_path(QStringLiteral("root")));
    EXPECT_EQ(tree.get_selected_path(), "\\root");

    Tfr_class_tree empty(&host);
    // Without a root there is nothing to select, and select_path answers false.
    EXPECT_FALSE(empty.select_path(QStringLiteral("root")));
}

TEST_F(NodeViews, SelectObjectOpensTheWayAndSelectParentGoesBack)
{
    Tfr_class_tree tree(&host);
    tree.set_root(&model.root);
    auto *view = child<QTreeWidget>(tree, "tv_class");
    // select_object finds only nodes that already have items. gamma gets one once alpha has been
    // expanded, and collapsing alpha again does not remove it. Selecting gamma then opens its
    // ancestors.
    tree.select_object(model.gamma);
    EXPECT_EQ(tree.get_selected_object(), &model.root) << "gamma has no node before alpha was opened";
    QTreeWidgetItem *alpha = node_of(*view, model.alpha);
    alpha->setExpanded(true);
    alpha->setExpanded(false);
    tree.select_object(model.gamma);
    EXPECT_EQ(tree.get_selected_path(), "\\root\\alpha\\gamma");
    EXPECT_TRUE(alpha->isExpanded()) << "its ancestors open";
    tree.select_parent();
    EXPECT_EQ(tree.get_selected_object(), model.alpha);
    // Index 2 is the leaf a1, which has no tree node, so the selection stays on alpha.
    tree.select_object(model.alpha->children()->item(2)); // a leaf has no node: nothing changes
    EXPECT_EQ(tree.get_selected_object(), model.alpha);
}

TEST_F(NodeViews, TheNodePopupOffersTheItemsAndTheListsEntries)
{
    Tfr_class_tree tree(&host);
    tree.set_root(&model.root);
    tree.select_path(QStringLiteral("alpha\\beta"));
    auto *view = child<QTreeWidget>(tree, "tv_class");
    const QRect place = view->visualItemRect(view->currentItem());
    // Emitting the context-menu signal at the current item builds pop_nodeable for beta. It holds
    // a submenu named after the item with Properties and Delete, a refresh entry named by the list
    // caption (beta_items, set by TestNode), New item and Explore.
    emit view->customContextMenuRequested(place.center());
    auto *popup = child<QMenu>(tree, "pop_nodeable");
    QStringList captions;
    for (QAction *action : popup->actions())
        captions << action->text();
    EXPECT_EQ(captions, (QStringList{"beta", "&Refresh items beta_items", "&New item", "Explore"}));
    QStringList item_entries;
    for (QAction *action : popup->actions().at(0)->menu()->actions())
        item_entries << action->text();
    EXPECT_EQ(item_entries, (QStringList{"&Properties", "&Delete"}));
    // TestNode's list does not allow new items, so New item shows the information message instead.
    popup->actions().at(2)->trigger(); // "&New item": the list's own answer
    EXPECT_EQ(ui.texts("information"), QStringList{"You are not permitted to add a new item."});
    popup->close();
}

TEST(NameFilter, LowerCasesOnlyTheLettersAToZ)
{
    struct Case
    {
        const char *name;
        const char *filter;
        bool passes;
    };
    // name_passes_filter does a substring match after lower-casing only the ASCII letters A to Z
    // on both sides, so Ä and ä differ, and an empty filter passes everything. The dot is a plain
    // character: n.c is found inside main.cpp.
    const Case cases[] = {
        {"Blink_Led", "", true},      {"Blink_Led", "BLINK", true}, {"blink", "LiNk", true},
        {"blink", "led", false},      {"Ärger", "ärger", false},    {"Ärger", "Ärger", true},
        {"main.cpp", "N.C", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.filter);
        EXPECT_EQ(name_passes_filter(QString::fromUtf8(c.name), QString::fromUtf8(c.filter)), c.passes);
    }
}

TEST_F(NodeViews, TheListFollowsItsListAndItsFilter)
{
    Tfr_class_list list(&host);
    // subscribe makes the list follow notifications from the list it shows. show_node lists every
    // child, leaves included, in list order and selects the first row through on_select.
    list.subscribe();
    std::vector<t_list_able *> selected;
    list.on_select = [&](t_list_able *object) { selected.push_back(object); };
    auto *view = child<QTreeWidget>(list, "lv_class_list");
    auto *filter = child<QLineEdit>(list, "e_filter");

    list.show_node(model.alpha);
    EXPECT_EQ(row_names(*view), (QStringList{"beta", "gamma", "a1"})) << "every item, in list order";
    EXPECT_EQ(selected, std::vector<t_list_able *>{model.beta}) << "the first row is selected";
    EXPECT_EQ(list.get_selected_object(), model.beta);

    // MM is lower-cased to mm, which only gamma contains.
    filter->setText(QStringLiteral("MM"));
    EXPECT_EQ(row_names(*view), QStringList{"gamma"});
    model.alpha->add(QStringLiteral("hammer"));
    model.alpha->add(QStringLiteral("nail"));
    // The filter also applies to items added later: hammer contains mm, nail does not.
    EXPECT_EQ(row_names(*view), (QStringList{"gamma", "hammer"})) << "added items pass the filter first";
    model.alpha->children()->remove_item(model.gamma);
    EXPECT_EQ(row_names(*view), QStringList{"hammer"});

    model.delta->add(QStringLiteral("elsewhere"));
    EXPECT_EQ(row_names(*view), QStringList{"hammer"}) << "another list's changes do not count";

    // Showing another node clears the filter.
    list.show_node(model.delta);
    EXPECT_TRUE(filter->text().isEmpty()) << "a new list starts without a filter";
    EXPECT_EQ(row_names(*view), QStringList{"elsewhere"});
    // A null node empties the view.
    list.show_node(nullptr);
    EXPECT_EQ(view->topLevelItemCount(), 0);
}

TEST_F(NodeViews, RowsOpenOnDoubleClickEnterAndByNameButNotTwiceAtOnce)
{
    Tfr_class_list list(&host);
    auto *view = child<QTreeWidget>(list, "lv_class_list");
    QStringList opened;
    // on_open is not entered again while it runs: the double click emitted inside the handler is
    // dropped, so beta opens once.
    list.on_open = [&](t_list_able *object) {
        opened << object->name();
        emit view->itemDoubleClicked(view->currentItem(), 0); // a second double click meanwhile
    };
    list.show_node(model.alpha);
    emit view->itemDoubleClicked(view->currentItem(), 0);
    EXPECT_EQ(opened, QStringList{"beta"}) << "the double click inside the open did nothing";

    opened.clear();
    list.on_open = [&](t_list_able *object) { opened << object->name(); };
    // select_by_name both selects and opens the matched row, giving the first a1; Return on the
    // view then opens the current row again.
    EXPECT_TRUE(list.select_by_name(QStringLiteral("a1")));
    EXPECT_FALSE(list.select_by_name(QStringLiteral("A1"))) << "the name must match exactly";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_EQ(opened, (QStringList{"a1", "a1"}));
    EXPECT_EQ(list.get_selected_object(), model.alpha->children()->item(2));
}

TEST_F(NodeViews, TheBrowserListsTheSelectedNodeAndGoesToPaths)
{
    // The browser pairs the tree with a list of the selected node's children. set_root selects the
    // root, so the list shows alpha and delta.
    Tfr_tree_and_list browser(&host);
    QStringList opened;
    browser.on_open = [&](t_list_able *object) { opened << object->name(); };
    browser.set_root(&model.root);
    auto *rows = child<QTreeWidget>(*browser.list(), "lv_class_list");
    EXPECT_EQ(row_names(*rows), (QStringList{"alpha", "delta"}));

    model.alpha->add_leaf(QStringLiteral("main.cpp"));
    // goto_path to a leaf selects its parent in the tree, selects and opens the leaf's row, and
    // answers true. A last part that names no row answers false.
    EXPECT_TRUE(browser.goto_path(QStringLiteral("\\root\\alpha\\main.cpp")));
    EXPECT_EQ(browser.get_path(), "\\root\\alpha");
    EXPECT_EQ(browser.get_selected_list_object()->name(), "main.cpp");
    EXPECT_EQ(opened, QStringList{"main.cpp"}) << "the row of a path's file is opened";
    EXPECT_FALSE(browser.goto_path(QStringLiteral("\\root\\alpha\\missing.cpp")));

    // Opening a node in the list selects it in the tree.
    EXPECT_TRUE(browser.list()->select_by_name(QStringLiteral("gamma")));
    // Opening a container row moves the tree to it, so the list now shows gamma's children.
    EXPECT_EQ(browser.get_path(), "\\root\\alpha\\gamma");
    EXPECT_EQ(row_names(*rows), QStringList{"deep"});
    // go_up selects the parent and writes its path into e_path.
    browser.go_up();
    EXPECT_EQ(browser.get_path(), "\\root\\alpha");
    EXPECT_EQ(child<QLineEdit>(browser, "e_path")->text(), "\\root\\alpha");
}

} // namespace


// A Tfr_class_list built directly sets its own font, Verdana at 13 pixels. The list from
// create_class_list keeps the font it gets from the window, Courier New at 20 pixels. Either way
// the rows use the frame's font, and both frames are children of the window.
TEST_F(NodeViews, AListFrameHasItsOwnFontAndAPlainListTheWindows)
{
    t_refresh_mgr manager;
    QWidget window;
    QFont window_font(QStringLiteral("Courier New"));
    window_font.setPixelSize(20);
    window.setFont(window_font);
    struct Case
    {
        const char *what;
        Tfr_class_list *frame;
        QString family;
        int pixels;
    };
    const Case cases[] = {
        {"a list frame", new Tfr_class_list(&window), QStringLiteral("Verdana"), 13},
        {"a list made by create_class_list", create_class_list(&window, manager), QStringLiteral("Courier New"), 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.frame->font().family(), c.family);
        EXPECT_EQ(c.frame->font().pixelSize(), c.pixels);
        EXPECT_EQ(child<QTreeWidget>(*c.frame, "lv_class_list")->font(), c.frame->font()) << "its rows too";
    }
    // Detaches the second frame with unsubscribe_from before the window and the manager go out of
    // scope.
    cases[1].frame->unsubscribe_from();
}
