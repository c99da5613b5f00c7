#pragma once

#include <QPointer>
#include <QTreeWidgetItem>

class QComboBox;
class QTreeWidget;
class t_list_able;
class t_list_of_nodes;

// A tree node or a list row that shows one item of the object model. It neither owns the item
// nor outlives it knowingly: the views delete it when the item's removal is announced. Its
// text is the item's name, read each time it is drawn; an item that is gone shows
// "*** internal error ***".
class t_object_tree_item : public QTreeWidgetItem
{
public:
    explicit t_object_tree_item(t_list_able *object);

    t_list_able *object() const { return m_object.data(); }

    QVariant data(int column, int role) const override;
    // Siblings sort by name with the locale-aware, case-sensitive comparison.
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    QPointer<t_list_able> m_object;
};

// The item a node or row shows; none for none.
t_list_able *object_of(const QTreeWidgetItem *node);

// The shared fill routines of the trees, lists and combo boxes. They look each item up among
// the nodes or rows already there and add only what is missing, so existing nodes keep their
// expansion and selection; they never remove anything.

// add_tree_node for every item of the list, in list order.
void fill_tree_children(const t_list_of_nodes &list, QTreeWidget &tree, QTreeWidgetItem *parent);
// A node for the item when it is a t_node_able (none otherwise), with its picture; a node whose
// item has a child list shows an expand button before its children are read.
QTreeWidgetItem *add_tree_node(t_list_able *item, QTreeWidget &tree, QTreeWidgetItem *parent);
// The child of the parent (a top-level node without parent) that shows the object, or none.
QTreeWidgetItem *find_tree_node_by_data(const QTreeWidget &tree, const QTreeWidgetItem *parent,
                                        const t_list_able *object);
// That child, else a new last child; either way with the picture of the shared image list.
QTreeWidgetItem *find_or_add_tree_node(QTreeWidget &tree, QTreeWidgetItem *parent, t_list_able *object, int image);

// Whether a name passes a list's filter: an empty filter passes everything; otherwise both are
// lower-cased (the letters A to Z only) and the filter must stand in the name.
bool name_passes_filter(const QString &name, const QString &filter);
// A row for every item of the list that passes the filter and has none, in list order.
void fill_list_view(const t_list_of_nodes &list, QTreeWidget &view, const QString &filter);
// The row that shows the object, else a new last row.
QTreeWidgetItem *find_or_add_list_item(QTreeWidget &view, t_list_able *object, int image);

// An entry for every item of the list that the combo box lacks (its name, the item as its
// data); entries already there take their items' current names.
void fill_strings_from_list(const t_list_of_nodes &list, QComboBox &combo);
// The index of the entry that carries the object; -1 when none does.
int combo_index_of(const QComboBox &combo, const t_list_able *object);
// The object of a combo box entry; none for -1 or an entry whose item is gone.
t_list_able *combo_object(const QComboBox &combo, int index);
