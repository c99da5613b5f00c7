/*
 * Fills Qt tree widgets, flat list views and combo boxes from a t_list_of_nodes without rebuilding
 * them. Each node or row is a t_object_tree_item that holds a QPointer to its item, so its text is
 * read from the item whenever it is drawn and turns to the error text once the item is deleted.
 * The tree and list fills first index the children already there by their object in one pass
 * (children_by_object), then add a node only for items that have none. Combo entries carry the
 * item as a QPointer in their data, so entries are matched by object identity and not by text. No
 * routine here removes a node, row or entry.
 */
#include "node_fill.h"

#include "ui/common/image_list.h"

#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "tables/display_text.h"

#include <QComboBox>
#include <QHash>
#include <QTreeWidget>

namespace {

const QString internal_error_text = QStringLiteral("*** internal error ***");

// Each of 'A'..'Z' is moved up by 32 to its lower-case form, and every other character stays as it
// is, so "ÄBc" becomes "Äbc".
QString ascii_lower(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

// A null parent stands for the top level of the tree, so the fills can treat top-level nodes and a
// node's children the same way.
int child_count(const QTreeWidget &tree, const QTreeWidgetItem *parent)
{
    return parent ? parent->childCount() : tree.topLevelItemCount();
}

QTreeWidgetItem *child_at(const QTreeWidget &tree, const QTreeWidgetItem *parent, int index)
{
    return parent ? parent->child(index) : tree.topLevelItem(index);
}

// The objects the parent's children show, each with its node: one pass, so that a fill of n
// items costs n look-ups and not n passes over the children.
QHash<const t_list_able *, QTreeWidgetItem *> children_by_object(const QTreeWidget &tree,
                                                                 const QTreeWidgetItem *parent)
{
    QHash<const t_list_able *, QTreeWidgetItem *> found;
    // Children that are not t_object_tree_item, and those whose item is gone, all share the null
    // key, which a non-null list item never matches.
    for (int i = child_count(tree, parent) - 1; i >= 0; --i) {
        QTreeWidgetItem *node = child_at(tree, parent, i);
        found.insert(object_of(node), node); // walking backwards leaves the first one
    }
    return found;
}

QTreeWidgetItem *add_node(QTreeWidget &tree, QTreeWidgetItem *parent, t_list_able *object)
{
    // The node does not own the object; addChild and addTopLevelItem hand the node itself to its
    // parent or to the tree.
    auto *node = new t_object_tree_item(object);
    if (parent)
        parent->addChild(node);
    else
        tree.addTopLevelItem(node);
    return node;
}

// A non-null subs() means the item has a child list, so the expand button is shown even while the
// node has no children yet.
void show_node(QTreeWidgetItem *node, const t_list_able *item, int image)
{
    node->setIcon(0, image_list_icon(image));
    const auto *with_children = qobject_cast<const t_node_able *>(item);
    if (with_children && with_children->subs())
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

} // namespace

t_object_tree_item::t_object_tree_item(t_list_able *object)
    : m_object(object)
{
}

QVariant t_object_tree_item::data(int column, int role) const
{
    // Only the name in column 0 is computed here, so a rename shows at the next repaint without
    // touching the node; the icon and every other role come from the data stored in the base
    // class.
    if (column == 0 && role == Qt::DisplayRole)
        return m_object ? display_safe_text(m_object->name()) : internal_error_text;
    return QTreeWidgetItem::data(column, role);
}

bool t_object_tree_item::operator<(const QTreeWidgetItem &other) const
{
    // text(0) goes through data() above, so siblings are ordered by their items' current names.
    return QString::localeAwareCompare(text(0), other.text(0)) < 0;
}

t_list_able *object_of(const QTreeWidgetItem *node)
{
    // dynamic_cast gives null both for a plain QTreeWidgetItem and for a null node.
    const auto *shown = dynamic_cast<const t_object_tree_item *>(node);
    return shown ? shown->object() : nullptr;
}

void fill_tree_children(const t_list_of_nodes &list, QTreeWidget &tree, QTreeWidgetItem *parent)
{
    QHash<const t_list_able *, QTreeWidgetItem *> existing = children_by_object(tree, parent);
    for (int i = 0; i < list.count(); ++i) {
        t_list_able *item = list.item(i);
        // Items that are not t_node_able get no tree node, so they only appear in lists.
        if (!qobject_cast<t_node_able *>(item))
            continue;
        QTreeWidgetItem *node = existing.value(item);
        if (!node) {
            node = add_node(tree, parent, item);
            // Recorded so that an item listed twice still gets a single node.
            existing.insert(item, node);
        }
        // Existing nodes are passed through show_node as well, so a changed image index or a newly
        // made child list shows on every fill.
        show_node(node, item, item->image_index());
    }
}

QTreeWidgetItem *add_tree_node(t_list_able *item, QTreeWidget &tree, QTreeWidgetItem *parent)
{
    if (!qobject_cast<t_node_able *>(item))
        return nullptr;
    // Unlike fill_tree_children this looks the node up with a linear scan of the parent's
    // children.
    QTreeWidgetItem *node = find_or_add_tree_node(tree, parent, item, item->image_index());
    show_node(node, item, item->image_index());
    return node;
}

QTreeWidgetItem *find_tree_node_by_data(const QTreeWidget &tree, const QTreeWidgetItem *parent,
                                        const t_list_able *object)
{
    // Linear scan in child order; when two children show the same object, the first one wins.
    for (int i = 0; i < child_count(tree, parent); ++i) {
        QTreeWidgetItem *node = child_at(tree, parent, i);
        if (object_of(node) == object)
            return node;
    }
    return nullptr;
}

QTreeWidgetItem *find_or_add_tree_node(QTreeWidget &tree, QTreeWidgetItem *parent, t_list_able *object, int image)
{
    QTreeWidgetItem *node = find_tree_node_by_data(tree, parent, object);
    if (!node)
        node = add_node(tree, parent, object);
    // The icon is set on a node that was found as well as on a new one.
    node->setIcon(0, image_list_icon(image));
    return node;
}

bool name_passes_filter(const QString &name, const QString &filter)
{
    // For example "MyFile" passes the filter "FIL", since "myfile" contains "fil"; with the filter
    // "fïl" it fails, because 'ï' is left as it is.
    return filter.isEmpty() || ascii_lower(name).contains(ascii_lower(filter));
}

void fill_list_view(const t_list_of_nodes &list, QTreeWidget &view, const QString &filter)
{
    QHash<const t_list_able *, QTreeWidgetItem *> existing = children_by_object(view, nullptr);
    for (int i = 0; i < list.count(); ++i) {
        t_list_able *item = list.item(i);
        // Rows that are already there are skipped entirely: their icon is not refreshed and they
        // are not tested against the filter again.
        if (!name_passes_filter(item->name(), filter) || existing.contains(item))
            continue;
        QTreeWidgetItem *row = add_node(view, nullptr, item);
        row->setIcon(0, image_list_icon(item->image_index()));
        existing.insert(item, row);
    }
}

QTreeWidgetItem *find_or_add_list_item(QTreeWidget &view, t_list_able *object, int image)
{
    return find_or_add_tree_node(view, nullptr, object, image);
}

int combo_index_of(const QComboBox &combo, const t_list_able *object)
{
    // Linear scan comparing the pointer each entry carries; an entry whose item is gone yields
    // null, so it matches a null object.
    for (int i = 0; i < combo.count(); ++i) {
        if (combo_object(combo, i) == object)
            return i;
    }
    return -1;
}

t_list_able *combo_object(const QComboBox &combo, int index)
{
    if (index < 0 || index >= combo.count())
        return nullptr;
    // data() is null when the item has been deleted, or when the entry's data does not hold a
    // QPointer<t_list_able>.
    return qvariant_cast<QPointer<t_list_able>>(combo.itemData(index)).data();
}

void fill_strings_from_list(const t_list_of_nodes &list, QComboBox &combo)
{
    for (int i = 0; i < list.count(); ++i) {
        t_list_able *item = list.item(i);
        // Each item searches every entry, so filling n items into m entries takes about n times m
        // comparisons.
        const int index = combo_index_of(combo, item);
        if (index < 0)
            combo.addItem(display_safe_text(item->name()), QVariant::fromValue(QPointer<t_list_able>(item)));
        else
            combo.setItemText(index, display_safe_text(item->name()));
    }
}
