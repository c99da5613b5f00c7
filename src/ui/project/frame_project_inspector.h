#pragma once

#include "project/inspector_tree.h"

#include <QWidget>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class t_soap_record;

// The project inspector on the Source tab of a project window: the project, its "Files" and
// one node per live file; a double click opens a file's page, the context menu opens, compiles
// or removes a file and switches between full paths and bare names.
class Tfr_project_inspector : public QWidget, private t_inspector_tree
{
    Q_OBJECT

public:
    // create_project_inspector: made in the parent, filling it.
    explicit Tfr_project_inspector(QWidget *parent);
    ~Tfr_project_inspector() override;

    void set_project(t_project_client *project);
    void refresh();
    void remove_object_node(const void *object);
    void *get_selected_object() const;
    t_soap_source *get_selected_source() const;
    // Recomputes the node texts (names change after a save under another name).
    void repaint_texts();

    QTreeWidget *tree() const { return tv_project_inspector; }
    QMenu *menu() const { return m_menu; }
    QAction *show_full_path_action() const { return ac_show_full_path; }

private:
    t_node find_or_add_node(t_node parent, t_kind kind, void *object, int image_index) override;
    void expand(t_node node, bool with_children) override;
    QString node_text(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *selected_node() const;
    void open_selected();
    void update_actions();

    t_project_client *m_project = nullptr;
    QTreeWidget *tv_project_inspector = nullptr;
    QMenu *m_menu = nullptr;
    QAction *ac_file_edit = nullptr;
    QAction *ac_compile_file = nullptr;
    QAction *ac_show_full_path = nullptr;
    QAction *ac_remove_file = nullptr;
};
