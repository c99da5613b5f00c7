#pragma once

#include "model/list_able.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QSplitter;
class Tfr_class_list_with_tools;
class Tfr_class_tree;

// The browser: a class tree on the left, the children of its selected node in a list on the
// right, the selected node's path above them. Opening a node in the list selects it in the
// tree; opening any other item goes to on_open.
class Tfr_tree_and_list : public QWidget
{
    Q_OBJECT

public:
    using t_object_event = std::function<void(t_list_able *object)>;

    // create_tree_and_list: made in the parent, filling it, with its font and colour.
    explicit Tfr_tree_and_list(QWidget *parent);
    ~Tfr_tree_and_list() override;

    Tfr_class_tree *tree() const { return m_tree; }
    Tfr_class_list_with_tools *list() const { return m_list; }
    // The panel at the bottom of the list that a dialog may show and put a frame of its own in.
    QWidget *host_panel() const { return pnl_host_file_action_frame; }

    void set_root(t_list_able *object);
    QString get_path() const;
    // A path whose last part has an extension selects its folder part in the tree, then the row
    // of that name in the list (which is then opened); any other path is selected in the tree.
    bool goto_path(const QString &path);
    void go_up();

    int get_selected_count() const;
    t_list_able *get_selected_list_object() const;
    t_list_able *get_selected_list_item(int index) const;
    void select_tree_object(t_list_able *object);
    void set_on_list_select(t_object_event event);

    t_object_event on_open;
    t_object_event on_select;
    // The selected node, or one above it, was renamed; the path box already shows the new path.
    t_object_event on_selection_renamed;

    // Leaves the refresh manager, tree and list alike.
    void done();

private:
    void show_path();
    void tree_selected(t_list_able *object);
    void list_opened(t_list_able *object);

    QLineEdit *e_path = nullptr;
    QAction *ac_go = nullptr;
    QAction *ac_up = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *pnl_tree = nullptr;
    QWidget *pnl_list = nullptr;
    QWidget *pnl_host_file_action_frame = nullptr;
    Tfr_class_tree *m_tree = nullptr;
    Tfr_class_list_with_tools *m_list = nullptr;
    QPointer<t_list_able> m_root;
};
