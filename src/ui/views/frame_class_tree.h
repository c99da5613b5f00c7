#pragma once

#include "model/base_account.h"
#include "model/base_server.h"
#include "model/refresh_mgr.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class t_base_directory;
class t_list_of_nodes;

// A tree of the object model's nodes that reads children on demand: a node's children are
// read when it is expanded or selected. It keeps itself current through change notification
// (added items get nodes, changed names are drawn again, removed items lose their nodes) and
// builds each node's popup from the model's menu entries.
class Tfr_class_tree : public QWidget
{
    Q_OBJECT

public:
    // create_class_tree_frame: made in the parent, filling it, with the parent's font; it
    // subscribes to the program's refresh manager and starts its delayed first pass.
    explicit Tfr_class_tree(QWidget *parent);
    ~Tfr_class_tree() override;

    // Shows the object as a top-level node, selects it and expands it one level.
    void set_root(t_list_able *object);
    t_list_able *root() const { return m_root.data(); }

    t_list_able *get_selected_object() const;
    // The selected object when it is a server folder.
    t_base_directory *get_selected_directory() const;
    // "\" and the names from the top-level node down to the selected one, joined by "\"; empty
    // without a selection.
    QString get_selected_path() const;
    // Walks the path's parts ("\" or "/" between them) down from the top-level node, each part
    // naming a child exactly (or as the path box shows the child's name, when no name is the
    // part); a part that names no child leaves the walk where it is. A first
    // part that is the root's own name is passed over. The deepest node reached is selected.
    // False only for an empty tree.
    bool select_path(const QString &path);
    void select_parent();
    // Selects the first node (in display order) that shows the object, expanding its ancestors.
    void select_object(t_list_able *object);
    // Expands the first top-level node and every node below it that exists now.
    void expand_first();

    // The server and the logged-in account among the selected node and its ancestors.
    t_base_server *current_server() const { return m_current_server.data(); }
    t_base_root_account *current_account() const { return m_current_account.data(); }

    // Fired after each selection handling with the selected object (or none).
    std::function<void(t_list_able *object)> on_node_selected;
    // Fired with the selected object when it, or a node above it, announced a change (a rename,
    // say), once the path is read again: what shows its names shows them anew.
    std::function<void(t_list_able *object)> on_selection_renamed;

    // Leaves the refresh manager; the frame hears of no change after it.
    void done();

private:
    void handle_selection(bool with_hourglass);
    void update_context();
    void fill_node_children(QTreeWidgetItem *node);
    void node_expanded(QTreeWidgetItem *node);
    void node_collapsed(QTreeWidgetItem *node);
    void tick();
    void show_popup(const QPoint &position);
    void explore();
    void on_refresh(t_list_of_nodes *list, t_list_able *item, t_change_kind kind);
    void remove_nodes_of(t_list_of_nodes *list, t_list_able *item);
    QTreeWidgetItem *first_node_showing(const t_list_of_nodes *list) const;
    // Whether the item is the selected node's or one of its ancestors'.
    bool is_on_selected_path(const t_list_able *item) const;
    QTreeWidgetItem *selected_node() const;
    QString path_of(const QTreeWidgetItem *node) const;
    void expand_one_level(QTreeWidgetItem *node);

    QTreeWidget *tv_class = nullptr;
    QMenu *pop_nodeable = nullptr;
    QAction *ac_explore = nullptr;
    QTimer *tmr_hold_fire = nullptr;
    QLabel *pnl_classname = nullptr;
    QWidget *pnl_path = nullptr;
    QLineEdit *e_path = nullptr;

    QPointer<t_list_able> m_root;
    QPointer<t_base_server> m_current_server;
    QPointer<t_base_root_account> m_current_account;
    t_frame_notifiable m_subscription;
    int m_tick_count = 0;
};
