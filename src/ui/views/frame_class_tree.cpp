/*
 * Shows the object model as a tree whose nodes are filled lazily: selecting or expanding a node
 * has its container read its children, and fill_tree_children then adds them under the node. Each
 * selection change goes through handle_selection, which works out the server and account context
 * and the path text, fills the node and then fires on_node_selected. The constructor subscribes to
 * the refresh manager, and on_refresh turns its added, changed and removed notices into refills,
 * repaints and node removals. done() drops that subscription, and the destructor calls it. A
 * repeating timer runs one selection pass without the busy cursor after hold_fire_ticks timeouts
 * and then stops.
 */
#include "frame_class_tree.h"

#include "node_fill.h"
#include "path_explorer.h"
#include "ui/common/fill_parent.h"
#include "ui/common/guarded_call.h"
#include "ui/common/image_list.h"
#include "ui/common/menu_builder.h"
#include "ui/common/named_child.h"

#include "model/base_account.h"
#include "model/base_directory.h"
#include "model/base_server.h"
#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "model/ui_services.h"
#include "tables/display_text.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <optional>
#include <unordered_set>
#include <vector>

namespace {

// Together with hold_fire_ticks, the delayed selection pass runs after about 10 ms × 30 = 300 ms,
// as far as the timer's timeouts allow.
constexpr int hold_fire_interval_ms = 10;
constexpr int hold_fire_ticks = 30;

// Null when the node shows no object or its object is not a t_node_able; otherwise the child list
// that this node's children are filled from.
t_list_of_nodes *child_list_of(const QTreeWidgetItem *node)
{
    const auto *shown = qobject_cast<const t_node_able *>(object_of(node));
    return shown ? shown->subs() : nullptr;
}

// Whether a part of a path names the object: its name, or its name as the path box shows it
// (a path copied from there names a node whose name the box had to make safe).
bool names_node(const t_list_able *object, const QString &part)
{
    // Both forms are accepted so that a path copied from the path box, where update_context passes
    // names through display_safe_text, still matches the node it came from.
    return object->name() == part || display_safe_text(object->name()) == part;
}

// The child the part names: the first whose name it is, else the first whose shown name it is.
QTreeWidgetItem *child_named(const QTreeWidgetItem *node, const QString &part)
{
    // Scans the children in their current sorted order and returns the first whose name satisfies
    // the given test.
    const auto first_child = [node](const auto &named_by_part) -> QTreeWidgetItem * {
        for (int i = 0; i < node->childCount(); ++i) {
            const t_list_able *child = object_of(node->child(i));
            if (child && named_by_part(child->name()))
                return node->child(i);
        }
        return nullptr;
    };
    // Exact names are tried across all children before shown names, so an exact match later in the
    // list beats an earlier child that only matches through display_safe_text.
    if (QTreeWidgetItem *exact = first_child([&part](const QString &name) { return name == part; }))
        return exact;
    return first_child([&part](const QString &name) { return display_safe_text(name) == part; });
}

// The walk starts at the node itself, so a node counts as within itself; remove_nodes_of relies on
// this when the selected node is itself one of the deleted nodes.
bool is_within(const QTreeWidgetItem *node, const QTreeWidgetItem *ancestor)
{
    for (; node; node = node->parent()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

} // namespace

Tfr_class_tree::Tfr_class_tree(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_class_tree"));
    fill_parent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // "nil" is the class-name text for no selection; handle_selection and remove_nodes_of put it
    // back when no object is selected.
    pnl_classname = named(new QLabel(QStringLiteral("nil"), this), "pnl_classname");
    pnl_classname->hide();
    layout->addWidget(pnl_classname);

    pnl_path = named(new QWidget(this), "pnl_path");
    pnl_path->setAutoFillBackground(true);
    QPalette yellow = pnl_path->palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    pnl_path->setPalette(yellow);
    auto *path_row = new QVBoxLayout(pnl_path);
    path_row->setContentsMargins(2, 2, 2, 2);
    e_path = named(new QLineEdit(pnl_path), "e_path");
    e_path->setReadOnly(true);
    path_row->addWidget(e_path);
    // The path panel starts hidden, but update_context keeps e_path current whether it is shown or
    // not.
    pnl_path->hide();
    layout->addWidget(pnl_path);

    tv_class = named(new QTreeWidget(this), "tv_class");
    tv_class->setHeaderHidden(true);
    tv_class->setColumnCount(1);
    tv_class->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_class->setSelectionMode(QAbstractItemView::SingleSelection);
    tv_class->setIconSize(QSize(16, 16));
    tv_class->setContextMenuPolicy(Qt::CustomContextMenu);
    // Sorting by the single column keeps each level in ascending text order, whatever order
    // fill_tree_children adds the nodes in.
    tv_class->setSortingEnabled(true);
    tv_class->sortByColumn(0, Qt::AscendingOrder);
    tv_class->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tv_class->header()->setStretchLastSection(false);
    // The selection stays visible when the tree loses the focus.
    QPalette palette = tv_class->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    tv_class->setPalette(palette);
    layout->addWidget(tv_class);

    pop_nodeable = named(new QMenu(this), "pop_nodeable");
    ac_explore = named(new QAction(image_list_icon(974), QStringLiteral("Explore"), this), "ac_explore");
    ac_explore->setEnabled(false);
    // Each signal handler except the collapse handler runs through run_guarded.
    connect(ac_explore, &QAction::triggered, this, [this] { run_guarded([this] { explore(); }); });

    // The selected node is the selection, which a mouse press changes after the current item:
    // the selection's change is the one to follow.
    connect(tv_class, &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded([this] { handle_selection(true); }); });
    connect(tv_class, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { run_guarded([this, node] { node_expanded(node); }); });
    // Connected directly, without run_guarded: it only reopens the first top-level node.
    connect(tv_class, &QTreeWidget::itemCollapsed, this, &Tfr_class_tree::node_collapsed);
    connect(tv_class, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { run_guarded([this, position] { show_popup(position); }); });

    tv_class->clear();
    // The callback is set before the subscription registers, so a notice is handed to on_refresh
    // from the first one on.
    m_subscription.set_notify_callback(
        [this](t_list_of_nodes *list, t_list_able *item, t_change_kind kind) { on_refresh(list, item, kind); });
    m_subscription.register_with(refresh_manager());

    tmr_hold_fire = named(new QTimer(this), "tmr_hold_fire");
    tmr_hold_fire->setInterval(hold_fire_interval_ms);
    connect(tmr_hold_fire, &QTimer::timeout, this, &Tfr_class_tree::tick);
    // The timer starts here, and tick counts its timeouts from zero in m_tick_count.
    tmr_hold_fire->start();
}

Tfr_class_tree::~Tfr_class_tree()
{
    // Unregistering here means that no change notice can reach on_refresh while the widgets are
    // being destroyed.
    done();
}

void Tfr_class_tree::done()
{
    m_subscription.unregister();
}

QTreeWidgetItem *Tfr_class_tree::selected_node() const
{
    const QList<QTreeWidgetItem *> selected = tv_class->selectedItems();
    // The tree allows single selection only, so there is at most one selected item; null when
    // nothing is selected.
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

t_list_able *Tfr_class_tree::get_selected_object() const
{
    return object_of(selected_node());
}

t_base_directory *Tfr_class_tree::get_selected_directory() const
{
    return qobject_cast<t_base_directory *>(get_selected_object());
}

// Builds the path from the node up to the top: for a node "b" under "a" under the top-level node
// "root" the result is "\root\a\b". A node with no object adds an empty name ("\root\\b"), and a
// null node gives an empty string.
QString Tfr_class_tree::path_of(const QTreeWidgetItem *node) const
{
    QStringList names;
    for (; node; node = node->parent()) {
        const t_list_able *object = object_of(node);
        names.prepend(object ? object->name() : QString());
    }
    return names.isEmpty() ? QString() : QLatin1Char('\\') + names.join(QLatin1Char('\\'));
}

QString Tfr_class_tree::get_selected_path() const
{
    return path_of(selected_node());
}

void Tfr_class_tree::update_context()
{
    // Everything is cleared first, so with no selection both context pointers are null and the
    // path box is empty.
    m_current_server = nullptr;
    m_current_account = nullptr;
    e_path->clear();
    QTreeWidgetItem *selected = selected_node();
    if (!selected)
        return;
    // Walking up, the one found nearest the top wins.
    for (const QTreeWidgetItem *node = selected; node; node = node->parent()) {
        t_list_able *object = object_of(node);
        if (auto *server = qobject_cast<t_base_server *>(object))
            m_current_server = server;
        if (auto *account = qobject_cast<t_base_root_account *>(object))
            m_current_account = account;
    }
    // The path is shown in display-safe form; names_node and child_named accept that form back
    // when the path is selected again.
    e_path->setText(display_safe_text(path_of(selected)));
}

void Tfr_class_tree::handle_selection(bool with_hourglass)
{
    // The focus is noted first so that it can be given back to the tree after the container read
    // and the callbacks, which may move it.
    const bool had_focus = tv_class->hasFocus();
    // The busy cursor is optional because the timer's delayed pass runs without it.
    std::optional<t_busy_guard> hourglass;
    if (with_hourglass)
        hourglass.emplace();
    update_context();
    if (auto *container = qobject_cast<t_container *>(get_selected_object()))
        container->read_subs(); // may change the tree: everything below asks again
    // Fetched again because the read above may have replaced or removed the selected node.
    t_list_able *object = get_selected_object();
    pnl_classname->setText(object ? object->class_name() : QStringLiteral("nil"));
    ac_explore->setEnabled(object != nullptr);
    if (QTreeWidgetItem *node = selected_node())
        fill_node_children(node);
    if (on_node_selected)
        on_node_selected(object);
    if (had_focus)
        tv_class->setFocus();
}

void Tfr_class_tree::fill_node_children(QTreeWidgetItem *node)
{
    t_list_able *object = object_of(node);
    t_list_of_nodes *children = child_list_of(node);
    // A node whose object offers no child list gets a message naming its class, or "nil", in place
    // of children.
    if (!children) {
        ui_services().show_message(QStringLiteral("list_of_nodes is nil : ")
                                   + (object ? object->class_name() : QStringLiteral("nil")));
        return;
    }
    fill_tree_children(*children, *tv_class, node);
}

void Tfr_class_tree::node_expanded(QTreeWidgetItem *node)
{
    t_busy_guard hourglass;
    // Held in a QPointer so that if the read deletes the object, the pointer becomes null and the
    // search below matches nothing.
    QPointer<t_list_able> object = object_of(node);
    if (auto *container = qobject_cast<t_container *>(object.data())) {
        container->read_subs();
        // The read may have removed the node: fill the first node that still shows the object.
        node = nullptr;
        // The search runs in display order and stops at the first node that shows the object.
        for (QTreeWidgetItemIterator it(tv_class); *it && !node; ++it) {
            if (object && object_of(*it) == object)
                node = *it;
        }
        if (!node)
            return;
    }
    fill_node_children(node);
}

void Tfr_class_tree::node_collapsed(QTreeWidgetItem *node)
{
    // Only the first top-level node resists collapsing; any other node collapses normally.
    if (node != tv_class->topLevelItem(0))
        return;
    // The signals are blocked so that reopening does not emit itemExpanded, which would read the
    // children again.
    const QSignalBlocker quiet(tv_class); // the first top-level node stays open
    node->setExpanded(true);
}

void Tfr_class_tree::expand_one_level(QTreeWidgetItem *node)
{
    // setExpanded(true) on an open node emits nothing, so node_expanded is called directly to read
    // and fill again. On a closed node, setExpanded emits itemExpanded, which reaches
    // node_expanded through the signal.
    if (node->isExpanded())
        node_expanded(node);
    else
        node->setExpanded(true);
}

void Tfr_class_tree::tick()
{
    // Runs once only: at the 30th timeout the timer stops, so later timeouts never arrive.
    if (++m_tick_count < hold_fire_ticks)
        return;
    tmr_hold_fire->stop();
    run_guarded([this] { handle_selection(false); });
}

void Tfr_class_tree::set_root(t_list_able *object)
{
    // The same object again is ignored, so repeated calls do not add a second top-level node.
    if (object == m_root)
        return;
    m_root = object;
    add_tree_node(object, *tv_class, nullptr);
    QTreeWidgetItem *first = tv_class->topLevelItem(0);
    if (!first)
        return;
    // Making the first top-level node (in sorted order) current fires the selection handling,
    // which fills it.
    tv_class->setCurrentItem(first);
    expand_one_level(first);
}

bool Tfr_class_tree::select_path(const QString &path)
{
    QTreeWidgetItem *node = tv_class->topLevelItem(0);
    if (!node)
        return false;
    QStringList parts;
    for (const QString &part : path.split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
        qsizetype blanks = 0;
        while (blanks < part.size() && part.at(blanks) == QLatin1Char(' '))
            ++blanks;
        if (blanks < part.size())
            parts.append(part.mid(blanks));
    }
    expand_one_level(node);
    const t_list_able *root = object_of(node);
    // "root" is dropped here when it names the top-level node, so the walk starts among its
    // children.
    if (!parts.isEmpty() && root && names_node(root, parts.first()))
        parts.removeFirst();
    // Each step expands the node before the next part is matched, which reads its children so
    // child_named can find them. For the parts "a", "zz", "b", where "zz" names nothing, the walk
    // stays at "a" and looks for "b" among a's children.
    for (const QString &part : parts) {
        if (QTreeWidgetItem *child = child_named(node, part))
            node = child;
        expand_one_level(node);
        tv_class->setCurrentItem(node);
        tv_class->scrollToItem(node);
    }
    tv_class->setCurrentItem(node); // a path of the root alone selects the root
    return true;
}

void Tfr_class_tree::select_parent()
{
    QTreeWidgetItem *node = selected_node();
    if (node && node->parent())
        tv_class->setCurrentItem(node->parent());
}

// The search runs in display order and stops at the first node that shows the object. A null
// object never selects anything, even when a node with no object is found.
void Tfr_class_tree::select_object(t_list_able *object)
{
    QTreeWidgetItem *found = nullptr;
    for (QTreeWidgetItemIterator it(tv_class); *it && !found; ++it) {
        if (object_of(*it) == object)
            found = *it;
    }
    if (!found || !object)
        return;
    std::vector<QTreeWidgetItem *> ancestors;
    for (QTreeWidgetItem *node = found->parent(); node; node = node->parent())
        ancestors.insert(ancestors.begin(), node);
    for (QTreeWidgetItem *ancestor : ancestors)
        ancestor->setExpanded(true);
    // Reads the found node's children as well as expanding it.
    expand_one_level(found);
    tv_class->setCurrentItem(found);
    tv_class->scrollToItem(found);
}

void Tfr_class_tree::expand_first()
{
    QTreeWidgetItem *first = tv_class->topLevelItem(0);
    if (!first)
        return;
    // The objects are recorded before expanding because the expansion reads children and may
    // replace nodes. Only objects that exist now are expanded afterwards, so nodes added by this
    // expansion stay closed.
    std::vector<QPointer<t_list_able>> objects; // the nodes below the first one as they are now
    // The iterator would run on past the first node's subtree into later nodes; is_within stops it
    // at the end of the subtree.
    for (QTreeWidgetItemIterator it(first); *it && is_within(*it, first); ++it)
        objects.emplace_back(object_of(*it));
    expand_one_level(first);
    for (const QPointer<t_list_able> &object : objects) {
        for (QTreeWidgetItemIterator it(first); *it && is_within(*it, first); ++it) {
            if (object && object_of(*it) == object) {
                (*it)->setExpanded(true);
                break;
            }
        }
    }
}

void Tfr_class_tree::show_popup(const QPoint &position)
{
    if (QTreeWidgetItem *clicked = tv_class->itemAt(position))
        tv_class->setCurrentItem(clicked); // a right click selects
    pop_nodeable->clear();
    t_menu entries;
    QTreeWidgetItem *node = selected_node();
    t_list_able *object = object_of(node);
    if (object) {
        // The object's own entry is built against the child list of its parent node.
        if (t_list_of_nodes *parent_list = child_list_of(node->parent())) {
            t_menu_entry entry;
            object->build_popup(parent_list, entry);
            entries.push_back(std::move(entry));
        }
        if (auto *shown = qobject_cast<t_node_able *>(object))
            shown->add_refresh_new_menu(entries);
    }
    fill_menu(*pop_nodeable, entries);
    if (object)
        pop_nodeable->addAction(ac_explore);
    // customContextMenuRequested on a tree view gives the position in viewport coordinates, so the
    // viewport maps it to the screen.
    pop_nodeable->popup(tv_class->viewport()->mapToGlobal(position));
}

void Tfr_class_tree::explore()
{
    explore_path_near(get_selected_path(), get_selected_object());
}

bool Tfr_class_tree::is_on_selected_path(const t_list_able *item) const
{
    // Checks the selected node and each of its ancestors; a null item never matches.
    for (const QTreeWidgetItem *node = selected_node(); node && item; node = node->parent()) {
        if (object_of(node) == item)
            return true;
    }
    return false;
}

QTreeWidgetItem *Tfr_class_tree::first_node_showing(const t_list_of_nodes *list) const
{
    // Only the first node in display order is returned, so on_refresh refills that node alone when
    // several show the same list.
    for (QTreeWidgetItemIterator it(tv_class); *it; ++it) {
        if (child_list_of(*it) == list)
            return *it;
    }
    return nullptr;
}

void Tfr_class_tree::on_refresh(t_list_of_nodes *list, t_list_able *item, t_change_kind kind)
{
    switch (kind) {
    case t_change_kind::added:
        if (QTreeWidgetItem *node = first_node_showing(list)) {
            // Repainting stays off while the nodes are added, so the tree is drawn once after the
            // refill.
            tv_class->setUpdatesEnabled(false);
            fill_tree_children(*list, *tv_class, node);
            tv_class->setUpdatesEnabled(true);
        }
        break;
    case t_change_kind::changed:
        tv_class->viewport()->update();
        // A rename of the selected object or of any ancestor changes the path, so the context and
        // the path box are recomputed before the callback.
        if (is_on_selected_path(item)) {
            update_context();
            if (on_selection_renamed)
                on_selection_renamed(get_selected_object());
        }
        break;
    case t_change_kind::removed:
        remove_nodes_of(list, item);
        break;
    }
}

void Tfr_class_tree::remove_nodes_of(t_list_of_nodes *list, t_list_able *item)
{
    // The nodes that show the item under a node of the list (a top-level node of the item in
    // any case), and any node whose item went without a word.
    std::vector<QTreeWidgetItem *> doomed;
    std::unordered_set<const QTreeWidgetItem *> doomed_set;
    for (QTreeWidgetItemIterator it(tv_class); *it; ++it) {
        QTreeWidgetItem *node = *it;
        const t_list_able *object = object_of(node);
        // Doomed: a node showing the item that is top-level or whose parent shows the list, or any
        // node whose object is gone.
        const bool removed = object == item && (!node->parent() || child_list_of(node->parent()) == list);
        if (!removed && object)
            continue;
        bool below_doomed = false;
        // The iterator visits parents before children, so a doomed ancestor is already in the set;
        // only subtree roots are kept, and deleting a root takes its descendants with it, which
        // keeps any node from being deleted twice.
        for (const QTreeWidgetItem *up = node->parent(); up && !below_doomed; up = up->parent())
            below_doomed = doomed_set.count(up) > 0;
        if (below_doomed)
            continue; // goes with its ancestor
        doomed.push_back(node);
        doomed_set.insert(node);
    }
    if (doomed.empty())
        return;
    QTreeWidgetItem *selected = selected_node();
    bool selection_lost = false;
    for (const QTreeWidgetItem *node : doomed)
        selection_lost = selection_lost || (selected && is_within(selected, node));
    {
        // The signals are blocked so that clearing and deleting do not run handle_selection; the
        // lost selection is handled by hand below.
        const QSignalBlocker quiet(tv_class);
        tv_class->setUpdatesEnabled(false);
        if (selection_lost) {
            tv_class->setCurrentItem(nullptr);
            tv_class->clearSelection();
        }
        for (QTreeWidgetItem *node : doomed)
            delete node;
        tv_class->setUpdatesEnabled(true);
    }
    if (!selection_lost)
        return;
    // With the selection cleared, update_context empties the context and the path box.
    update_context();
    pnl_classname->setText(QStringLiteral("nil"));
    ac_explore->setEnabled(false);
    if (on_node_selected)
        on_node_selected(nullptr);
}
