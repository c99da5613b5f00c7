// The explorer over a client whose server is the stand-in, with its catalogue loaded.
#include "hostile_names.h"
#include "open_project_window.h"
#include "standin_catalogue.h"

#include "ui/common/window_placement.h"
#include "ui/shell/form_klient_explorer.h"
#include "ui/views/frame_class_combobox.h"
#include "ui/views/frame_class_list_with_tools.h"
#include "ui/views/frame_class_tree.h"
#include "ui/views/frame_tree_and_list.h"
#include "ui/views/node_fill.h"

#include "model/catalogue/hardware_lists.h"
#include "model/libraries/library_containers.h"
#include "server/directory_class.h"

#include "find_child.h"
#include "qt_printers.h"
#include "user_input.h"
#include "window_script.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Returns the first-column text of each top-level row, in display order. These are the strings the
// user sees, which can differ from the model's names; the hostile-name test relies on that. It
// expects the list frame to hold a QTreeWidget named lv_class_list.
QStringList row_names(const Tfr_class_list &list)
{
    const auto *view = list.findChild<QTreeWidget *>(QStringLiteral("lv_class_list"));
    QStringList names;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        names << view->topLevelItem(i)->text(0);
    return names;
}

// Walks every item of the tree view depth-first with QTreeWidgetItemIterator, including children
// under collapsed items that are already built. It returns the first item whose bound object is
// the given one, or nullptr if none shows it. Matching on the object rather than on the shown text
// finds nodes whose shown text differs from their name.
QTreeWidgetItem *node_showing(const Tfr_class_tree &tree, const t_list_able *object)
{
    auto *view = tree.findChild<QTreeWidget *>(QStringLiteral("tv_class"));
    for (QTreeWidgetItemIterator it(view); *it; ++it) {
        if (object_of(*it) == object)
            return *it;
    }
    return nullptr;
}

// Chooses the object in a combo box the way a user does.
void choose(Tfr_class_combobox &combo, const t_list_able *object)
{
    auto *box = combo.findChild<QComboBox *>(QStringLiteral("cb_class_list"));
    // The entry is found by the object it carries, not by its text. Going through
    // choose_combo_entry makes the explorer treat the change as the user's own choice, and in the
    // tests below only such a choice moves the tree to the chosen node.
    choose_combo_entry(*box, combo_index_of(*box, object));
}

// Each test here runs against the client, server, alice account, catalogue, ui record, standin
// proxy and dispatcher that StandinCatalogue sets up.
class Explorer : public StandinCatalogue
{
protected:
    void SetUp() override
    {
        StandinCatalogue::SetUp();
        // The cascade is shared by all explorers, so it is reset after the base set-up: the first
        // explorer of each test must land on the cascade's first place, (100, 150).
        explorer_cascade().reset();
    }
    // Closing every explorer here lets each test count explorer_windows() from zero.
    void TearDown() override { close_explorers(); }

    // Each call takes the cascade's next place, so two calls in a row give (100, 150) and then
    // (150, 170).
    Tfrm_klient_explorer *open()
    {
        auto *window = create_explorer(&client);
        window->expand_first(true);
        return window;
    }

    bool action_enabled(Tfrm_klient_explorer &window, const char *name)
    {
        QCoreApplication::processEvents(); // the actions follow changes once the announcement is over
        // The lookup is by name among the window's QAction children, so it also reaches actions
        // that are not on a visible toolbar.
        return child<QAction>(window, name)->isEnabled();
    }
};

TEST_F(Explorer, ExplorersCascadeFromLeft100Top150)
{
    std::vector<QPoint> places;
    // Nineteen places are enough to see both wraps: x wraps after nine windows and y wraps after
    // eighteen.
    for (int i = 0; i < 19; ++i)
        places.push_back(explorer_cascade().next());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(places[size_t(i)].x(), 100 + 50 * i);
    EXPECT_EQ(places[9].x(), 100) << "the tenth is back at the left";
    // y climbs by 20 per window (150, 170, … as the two explorers below show), so index 17 is 150
    // + 17 × 20 = 490. Index 18 would be 510 but starts over at 150.
    EXPECT_EQ(places[17].y(), 490);
    EXPECT_EQ(places[18].y(), 150) << "the nineteenth is back at the top";

    // The nineteen next() calls above moved the shared cascade on, so it is reset before the real
    // windows are opened.
    explorer_cascade().reset();
    Tfrm_klient_explorer *first = open();
    Tfrm_klient_explorer *second = open();
    EXPECT_EQ(first->pos(), QPoint(100, 150));
    EXPECT_EQ(second->pos(), QPoint(150, 170));
    EXPECT_EQ(explorer_windows().size(), 2u);
}

TEST_F(Explorer, ShowsTheServersAndBrowsesTheCatalogue)
{
    Tfrm_klient_explorer *window = open();
    // The title is the selected node's name. A new explorer starts on the servers group, so the
    // title is "nuvels".
    EXPECT_EQ(window->windowTitle(), "nuvels");
    EXPECT_EQ(window->get_selected_server(), server) << "the only server is chosen";
    Tfr_class_tree *tree = window->browser()->tree();
    // Choosing the only server filled the servers combo without moving the tree off the servers
    // group.
    EXPECT_EQ(tree->get_selected_object(), client.servers_node()) << "the combo did not move the tree";
    EXPECT_EQ(row_names(*window->browser()->list()), QStringList{server->name()});

    // Paths are backslash-separated and start from the server's node. goto_path reports whether
    // the path was found.
    ASSERT_TRUE(window->browser()->goto_path(server_path(QStringLiteral("configurations\\boards"))));
    EXPECT_EQ(window->windowTitle(), "boards");
    QStringList boards;
    for (int i = 0; i < catalogue()->boards()->count(); ++i)
        boards << catalogue()->boards()->item(i)->name();
    // The list must follow the catalogue's own order of boards, not a sorted one.
    EXPECT_EQ(row_names(*window->browser()->list()), boards) << "in the list's order";
    EXPECT_EQ(boards.size(), 8);
    EXPECT_NE(window->browser()->list()->preview(), nullptr) << "boards preview their pictures";
    EXPECT_EQ(child<QLabel>(*window, "lbl_server")->text(), server->name());
    // No logins node has been visited yet, so no account is chosen and the label reads "nil".
    EXPECT_EQ(child<QLabel>(*window, "lbl_user")->text(), "nil");

    // A board opened in the list is a node: the tree goes to it.
    auto *uno = catalogue()->boards()->find_key(QStringLiteral("UNO_LIKE"));
    // The row is found by its shown name "Uno", while the board is looked up by its key; the test
    // expects both to reach the same object.
    window->browser()->list()->select_by_name(QStringLiteral("Uno"));
    EXPECT_EQ(tree->get_selected_object(), uno);
    EXPECT_TRUE(window->browser()->goto_path(server_path(QStringLiteral("configurations"))));
    // The configuration groups appear in this fixed order, not alphabetically.
    EXPECT_EQ(row_names(*window->browser()->list()),
              (QStringList{"system_libraries", "project_templates", "compilers", "architectures", "boards",
                           "manufacturers", "source_templates", "programmers", "bootloaders"}));
}

TEST_F(Explorer, TheCombosFollowTheTreeAndTheTreeFollowsOnlyTheUser)
{
    // bob is logged in with an open project window so that his logout is refused later. The second
    // server has no login at all.
    add_member(QStringLiteral("bob"));
    t_root_account *bob = log_in(QStringLiteral("bob"));
    ASSERT_NE(bob, nullptr);
    OpenProjectWindow project;
    bob->add_project_window(&project);
    auto second = std::make_unique<t_server>(t_log_callback(), &client);
    second->set_address(QStringLiteral("10.0.0.2"), 4000, true);
    // add_item takes the server over and returns a pointer to the stored one.
    t_server *other = client.get_servers()->add_item(std::move(second));

    Tfrm_klient_explorer *window = open();
    Tfr_class_tree *tree = window->browser()->tree();
    EXPECT_EQ(window->get_selected_account(), nullptr) << "no server's logins listed yet";
    EXPECT_FALSE(action_enabled(*window, "ac_new_project"));
    EXPECT_FALSE(action_enabled(*window, "ac_logout"));
    EXPECT_TRUE(action_enabled(*window, "ac_admin_server")) << "alice administers the stand-in";
    {
        QStringList shown;
        WindowScript windows;
        // Each QDialog that opens while this script lives is recorded by class name and closed
        // with Rejected, as a click on its close box would do.
        windows.then<QDialog>([&shown](QDialog &dialog) {
            shown << dialog.metaObject()->className();
            return int(QDialog::Rejected); // the close box
        });
        tree->select_path(server_path(QStringLiteral("logins")));
        child<QAction>(*window, "ac_admin_server")->trigger();
        EXPECT_EQ(shown, QStringList{"Tfrm_nuvel_member_admin"}) << "Nuvel Admin opens the member list";
        // The tree leaves the logins node before the block ends, so that selecting it again below
        // is a fresh change of selection.
        tree->select_path(QStringLiteral("\\nuvels"));
    }

    tree->select_path(server_path(QStringLiteral("logins")));
    EXPECT_EQ(window->get_selected_server(), server);
    EXPECT_EQ(window->get_selected_account(), alice) << "the logins combo chose its first entry";
    // The logins combo picked alice by itself, but only a user's choice moves the tree, so the
    // tree stays on the logins node.
    EXPECT_EQ(tree->get_selected_path(), server_path(QStringLiteral("logins"))) << "and the tree did not jump to it";
    EXPECT_TRUE(action_enabled(*window, "ac_logout"));

    // Selecting a node deep under bob sets the account combo to bob. The user label and the title
    // follow that choice.
    tree->select_path(server_path(QStringLiteral("logins\\bob\\my_folders")));
    EXPECT_EQ(window->get_selected_account(), bob);
    EXPECT_EQ(child<QLabel>(*window, "lbl_user")->text(), "bob");
    EXPECT_EQ(window->windowTitle(), "my_folders");

    choose(*window->servers_combo(), other);
    EXPECT_EQ(tree->get_selected_object(), other) << "the user's choice selects its node";
    // The combos follow the chosen server, so its empty logins leave no account. Logout and admin
    // are then disabled.
    EXPECT_EQ(window->get_selected_account(), nullptr) << "the other server has no login";
    EXPECT_FALSE(action_enabled(*window, "ac_logout"));
    EXPECT_FALSE(action_enabled(*window, "ac_admin_server"));

    tree->select_path(QStringLiteral("\\nuvels"));
    EXPECT_EQ(window->get_selected_server(), other) << "the server group leaves the combos as they were";
    // The server group node has no server, so the label shows "nil" while the combo keeps its
    // previous choice.
    EXPECT_EQ(child<QLabel>(*window, "lbl_server")->text(), "nil");

    // Logout asks, and shows the reason of an account that refuses.
    tree->select_path(server_path(QStringLiteral("logins\\bob")));
    child<QAction>(*window, "ac_logout")->trigger();
    // Logout first asks for confirmation (ui answers yes) and then shows the refusal that bob's
    // open project window causes.
    EXPECT_EQ(ui.texts("information"), QStringList{"Please close projects before logging out : bob"});
    // This is a user's choice, so the tree selects alice's node. When her logout succeeds, that
    // node is removed, which is why the selection ends up null.
    choose(*window->logins_combo(), alice);
    child<QAction>(*window, "ac_logout")->trigger();
    EXPECT_EQ(ui.texts("confirm"), (QStringList{"Logout bob", "Logout alice"}));
    EXPECT_EQ(names_of(server->logins()), QStringList{"bob"});
    EXPECT_EQ(window->get_selected_account(), nullptr) << "the logged-out account left the combo";
    EXPECT_EQ(tree->get_selected_object(), nullptr) << "the user's choice had selected alice: her node went";
    // The project window lives on this test's stack, so bob lets go of it before it is destroyed.
    bob->remove_project_window(&project);
}

TEST_F(Explorer, AnAccountsFoldersAreReadWhenOpenedAndFoldersOpenInANewExplorer)
{
    t_directory *top = alice->my_folders();
    ASSERT_NE(top->create_sub_directory(QStringLiteral("projects")), nullptr);
    // The server creates the project "blink" in alice's "projects" folder from the template. An
    // empty result means failure, with the reason left in the session's error_message.
    const QString made = standin.proxy()->exec_create_project_from_template(
        *alice->session(), t_soap_group_account_info(), QStringLiteral("projects"), QStringLiteral("blink"),
        QStringLiteral("C_PC_HELLO"));
    ASSERT_FALSE(made.isEmpty()) << alice->session()->error_message.toStdString();
    Tfrm_klient_explorer *window = open();
    ASSERT_TRUE(window->browser()->goto_path(server_path(QStringLiteral("logins\\alice\\my_folders\\projects"))));
    // "projects" was made before this explorer opened, so its rows come from reading the server
    // when the node is opened.
    EXPECT_TRUE(row_names(*window->browser()->list()).contains("blink.project")) << "read from the server";

    // A folder opened from the list opens an explorer at its path.
    window->browser()->tree()->select_path(server_path(QStringLiteral("logins\\alice\\my_folders")));
    // Opening a folder row acts like opening a tree node, so the selected path moves one level
    // down.
    window->browser()->list()->select_by_name(QStringLiteral("projects"));
    EXPECT_EQ(window->browser()->tree()->get_selected_path(),
              server_path(QStringLiteral("logins\\alice\\my_folders\\projects")))
        << "in the list a folder is a node: the tree goes to it";
    // The explorer opened on the folder object selects that folder's full path, as the check below
    // shows.
    open_explorer_window(top->list()->find_by_name(QStringLiteral("projects")));
    ASSERT_EQ(explorer_windows().size(), 2u);
    EXPECT_EQ(explorer_windows().back()->browser()->tree()->get_selected_path(),
              server_path(QStringLiteral("logins\\alice\\my_folders\\projects")));
}

TEST_F(Explorer, ALibraryNodeReadsOnceAndAgainOnRefresh)
{
    // Registers a public library as alice through the server proxy. The file name is the library
    // name plus ".a", so "shared" is registered as "shared.a".
    const auto register_public = [this](const QString &name) {
        t_soap_project_message message;
        message.name = alice->session()->name;
        t_soap_system_library library;
        library.name = name;
        library.filename = name + QStringLiteral(".a");
        library.is_public = true;
        ASSERT_TRUE(standin.proxy()->exec_register_library(message, library)) << message.error_message.toStdString();
    };
    Tfrm_klient_explorer *window = open();
    Tfr_class_tree *tree = window->browser()->tree();
    tree->select_path(server_path(QStringLiteral("configurations\\system_libraries")));
    // The system libraries were read once at login, and none were registered then.
    EXPECT_TRUE(row_names(*window->browser()->list()).isEmpty()) << "the login read them: none yet";

    register_public(QStringLiteral("shared"));
    QTreeWidgetItem *node = node_showing(*tree, catalogue()->system_libraries_node());
    ASSERT_NE(node, nullptr);
    node->setExpanded(false);
    // Collapsing and expanding the node, and then selecting a sibling and coming back, must all
    // reuse the first read and not ask the server again.
    node->setExpanded(true);
    tree->select_path(server_path(QStringLiteral("configurations")));
    tree->select_path(server_path(QStringLiteral("configurations\\system_libraries")));
    EXPECT_TRUE(row_names(*window->browser()->list()).isEmpty()) << "read once until a refresh";

    auto *view = child<QTreeWidget>(*tree, "tv_class");
    // Emitting the view's context-menu signal at the node's centre opens the popup for that node,
    // as a right click there would.
    emit view->customContextMenuRequested(view->visualItemRect(node).center());
    QAction *refresh = nullptr;
    for (QAction *action : child<QMenu>(*tree, "pop_nodeable")->actions()) {
        // Only the prefix is matched, so any text after "&Refresh items" in the entry does not
        // matter.
        if (action->text().startsWith(QLatin1String("&Refresh items")))
            refresh = action;
    }
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    // The refresh reads the libraries again, so "shared" now shows both as a list row and as a
    // child node.
    EXPECT_EQ(row_names(*window->browser()->list()), QStringList{"shared"});
    EXPECT_EQ(node->childCount(), 1) << "the tree shows the new library too";
}

TEST_F(Explorer, ExploreOpensAnotherExplorerAtTheSamePath)
{
    Tfrm_klient_explorer *window = open();
    Tfr_class_tree *tree = window->browser()->tree();
    tree->select_path(server_path(QStringLiteral("configurations\\architectures")));
    // The tree's Explore action opens a second explorer selected on the same node.
    child<QAction>(*tree, "ac_explore")->trigger();
    ASSERT_EQ(explorer_windows().size(), 2u);
    Tfrm_klient_explorer *explored = explorer_windows().back();
    EXPECT_EQ(explored->browser()->tree()->get_selected_path(), server_path(QStringLiteral("configurations\\architectures")));
    // explorer_path_of gives the path a new explorer would open for that group node.
    EXPECT_EQ(explorer_path_of(group(QStringLiteral("architectures"))),
              server_path(QStringLiteral("configurations\\architectures")));
}

// The user's clicks and keys in the tree: each click selects the node for every explorer action
// (the path, the list, the combos and the commands follow it), Alt+Up goes to the parent, a
// right click opens the clicked node's popup, and a double click on a folder row opens it.
TEST_F(Explorer, AClickOnATreeNodeSelectsItForEveryExplorerAction)
{
    Tfrm_klient_explorer *window = open();
    Tfr_class_tree *tree = window->browser()->tree();
    auto *view = child<QTreeWidget>(*tree, "tv_class");
    // Finds the row by its shown text and clicks it. A child such as "alice" can only be clicked
    // after its parent has been clicked, so the children have been read.
    const auto click_node = [view](const QString &name) { click_item(*view, item_showing(*view, name)); };

    click_node(server->name());
    EXPECT_EQ(tree->get_selected_object(), server);
    EXPECT_EQ(window->browser()->get_path(), server_path());
    EXPECT_EQ(window->windowTitle(), server->name());
    EXPECT_EQ(window->get_selected_server(), server);
    EXPECT_TRUE(row_names(*window->browser()->list()).contains(QStringLiteral("logins")));
    // Login is enabled on a server node, and the admin action is enabled because alice administers
    // this server.
    EXPECT_TRUE(action_enabled(*window, "ac_login"));
    EXPECT_TRUE(action_enabled(*window, "ac_admin_server"));

    click_node(QStringLiteral("logins"));
    click_node(QStringLiteral("alice"));
    EXPECT_EQ(tree->get_selected_object(), alice);
    EXPECT_EQ(window->browser()->get_path(), server_path(QStringLiteral("logins\\alice")));
    EXPECT_EQ(window->get_selected_account(), alice);
    EXPECT_TRUE(row_names(*window->browser()->list()).contains(QStringLiteral("my_folders")));
    EXPECT_TRUE(action_enabled(*window, "ac_new_project"));
    EXPECT_TRUE(action_enabled(*window, "ac_logout"));

    view->setFocus();
    // Alt+Up goes to the parent path. The account combo keeps alice because "logins" still belongs
    // to the same server.
    press_key(*view, QKeySequence(QStringLiteral("Alt+Up")));
    EXPECT_EQ(window->browser()->get_path(), server_path(QStringLiteral("logins")));
    EXPECT_EQ(window->get_selected_account(), alice) << "the logins combo keeps its choice";

    // A right click selects the server's node and opens its popup; its Properties are the
    // server's.
    server->set_control_list(client.get_servers()); // as the server list does for the servers it loads
    right_click_item(*view, item_showing(*view, server->name()));
    EXPECT_EQ(tree->get_selected_object(), server);
    // ui is cleared so that the check below sees only what the Properties entry does.
    ui.clear();
    ASSERT_TRUE(click_menu_entry(*child<QMenu>(*tree, "pop_nodeable"), QStringLiteral("&Properties")));
    EXPECT_EQ(ui.texts("open_item_editor"), QStringList{server->name()});

    // In the list a folder is a node: a double click on its row takes the tree to it.
    click_node(QStringLiteral("alice"));
    auto *rows = child<QTreeWidget>(*window->browser()->list(), "lv_class_list");
    double_click_item(*rows, item_showing(*rows, QStringLiteral("my_folders")));
    EXPECT_EQ(tree->get_selected_object(), alice->my_folders());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("my_folders"));
}

// The path box above the tree and the list.
QLineEdit *path_box(const Tfrm_klient_explorer &window)
{
    // The path box is the e_path line edit inside the browser's pnl_top panel.
    return child<QLineEdit>(*child<QWidget>(*window.browser(), "pnl_top"), "e_path");
}

TEST_F(Explorer, ThePathBoxAndTheTitleFollowARenamedFolder)
{
    t_directory *top = alice->my_folders();
    t_directory *work = top->create_sub_directory(QStringLiteral("work"));
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->create_sub_directory(QStringLiteral("inner")), nullptr);
    Tfrm_klient_explorer *window = open();
    ASSERT_TRUE(window->browser()->goto_path(server_path(QStringLiteral("logins\\alice\\my_folders\\work"))));
    EXPECT_EQ(window->windowTitle(), "work");

    // A new name takes effect only once the parent's list saves the item. The assertion prints any
    // information message the save produced.
    work->set_new_name(QStringLiteral("moved"));
    ASSERT_TRUE(top->list()->save_item(work)) << ui.texts("information").join('\n').toStdString();
    EXPECT_EQ(path_box(*window)->text(), server_path(QStringLiteral("logins\\alice\\my_folders\\moved")));
    EXPECT_EQ(window->windowTitle(), "moved");

    // A folder above the shown one renamed: the path changes, the title stays.
    ASSERT_TRUE(window->browser()->goto_path(server_path(QStringLiteral("logins\\alice\\my_folders\\moved\\inner"))));
    work->set_new_name(QStringLiteral("again"));
    // Renaming a folder above the shown one rewrites the middle of the path, while the title stays
    // the name of the selected folder.
    ASSERT_TRUE(top->list()->save_item(work));
    EXPECT_EQ(path_box(*window)->text(), server_path(QStringLiteral("logins\\alice\\my_folders\\again\\inner")));
    EXPECT_EQ(window->windowTitle(), "inner");
    // The tree still selects the same inner object, which is now reached through the renamed
    // folder.
    EXPECT_EQ(window->browser()->tree()->get_selected_object(),
              work->list()->find_by_name(QStringLiteral("inner")));

    // Another folder's rename leaves both alone.
    t_directory *other = top->create_sub_directory(QStringLiteral("other"));
    ASSERT_NE(other, nullptr);
    other->set_new_name(QStringLiteral("elsewhere"));
    ASSERT_TRUE(top->list()->save_item(other));
    EXPECT_EQ(path_box(*window)->text(), server_path(QStringLiteral("logins\\alice\\my_folders\\again\\inner")));
    EXPECT_EQ(window->windowTitle(), "inner");
}

TEST_F(Explorer, TheTitleFollowsWhenALogoutTakesTheSelectedNode)
{
    ASSERT_NE(alice->my_folders()->create_sub_directory(QStringLiteral("hello")), nullptr);
    Tfrm_klient_explorer *window = open();
    ASSERT_TRUE(window->browser()->goto_path(server_path(QStringLiteral("logins\\alice\\my_folders\\hello"))));
    EXPECT_EQ(window->windowTitle(), "hello");
    ASSERT_EQ(window->get_selected_account(), alice);

    // The Logout button of the toolbar; the question is answered with OK.
    QAction *logout = child<QAction>(*window, "ac_logout");
    ASSERT_TRUE(action_enabled(*window, "ac_logout"));
    // The logout is clicked through the visible tool button bound to the action, as a user would
    // click it. ui answers the confirmation with OK.
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        if (button->defaultAction() == logout && button->isVisible())
            click_button(button);
    }
    // alice was the only login, so logging her out leaves none and removes the selected folder's
    // node.
    ASSERT_EQ(server->logins()->count(), 0);
    // With nothing selected, the title falls back to "Nuvel Surfer" and the path box empties.
    EXPECT_EQ(window->windowTitle(), "Nuvel Surfer") << "nothing is selected";
    EXPECT_EQ(path_box(*window)->text(), QString());

    auto *view = child<QTreeWidget>(*window->browser()->tree(), "tv_class");
    click_item(*view, item_showing(*view, server->name()));
    EXPECT_EQ(window->windowTitle(), server->name()) << "and it follows the next selection";
}

// A server names folders with characters that would steer or break the text: the tree, the
// list, the path box and the title show each such character as U+FFFD, while the folders keep
// their names for the server.
TEST_F(Explorer, NamesFromTheServerShowTheirControlAndDirectionCharacters)
{
    const std::vector<t_hostile_name> cases = hostile_names();
    std::vector<QString> names;
    for (const t_hostile_name &c : cases)
        names.push_back(c.name);
    // Every folder listing is answered with the same names and no documents, so each folder shows
    // the same names again below it.
    dispatcher().set_handler("exec_get_array_nuvel_folder", listing("t_soap_nuvel_folder", names));
    dispatcher().set_handler("exec_get_array_nuvel_document", listing("t_soap_nuvel_document", {}));

    Tfrm_klient_explorer *window = open();
    const QString top_path = server_path(QStringLiteral("logins\\alice\\my_folders"));
    ASSERT_TRUE(window->browser()->goto_path(top_path));
    auto *view = child<QTreeWidget>(*window->browser()->tree(), "tv_class");
    for (const t_hostile_name &c : cases) {
        // The trace labels each case's failures with its shown form.
        SCOPED_TRACE(c.shown.toStdString());
        // The list shows the shown form, while the model keeps the name the server gave, so the
        // folder is found under c.name.
        EXPECT_TRUE(row_names(*window->browser()->list()).contains(c.shown));
        ASSERT_TRUE(alice->my_folders()->list()->find_by_name(c.name)) << "the folder keeps its name";
        // Among the top folder's own children: each folder lists the same names again below it.
        QTreeWidgetItem *top = node_showing(*window->browser()->tree(), alice->my_folders());
        // The top node is looked up again in each case, because the click and the return to the
        // top path below change the selection.
        ASSERT_NE(top, nullptr);
        QTreeWidgetItem *node = nullptr;
        for (int i = 0; i < top->childCount() && !node; ++i) {
            if (top->child(i)->text(0) == c.shown)
                node = top->child(i);
        }
        ASSERT_NE(node, nullptr);
        click_item(*view, node);
        EXPECT_EQ(window->windowTitle(), c.shown);
        EXPECT_EQ(path_box(*window)->text(), top_path + QLatin1Char('\\') + c.shown);
        // get_path keeps the server's name, so it differs from the path box wherever a character
        // was replaced.
        EXPECT_EQ(window->browser()->get_path(), top_path + QLatin1Char('\\') + c.name);

        // Go with the path as the box shows it comes back to the same folder.
        window->browser()->tree()->select_path(top_path);
        // (Put into the box as pasted: the test's keyboard types only ASCII.)
        path_box(*window)->setText(top_path + QLatin1Char('\\') + c.shown);
        path_box(*window)->setFocus();
        // Return in the path box resolves the shown form back to the folder that carries the real
        // name.
        press_key(*window, Qt::Key_Return);
        EXPECT_EQ(window->browser()->tree()->get_selected_object(), alice->my_folders()->list()->find_by_name(c.name));
    }
}

} // namespace
