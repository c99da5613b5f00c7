#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QGroupBox;
class QLineEdit;
class t_report_list;
class QPlainTextEdit;
class t_list_able;
class t_node_able;
class t_project_client;
class t_soap_array_system_library;
class t_soap_system_library;

// The project's libraries, in link order, on the Libraries tab of a project window. It edits
// a working copy of the project's library array and writes every change straight back: whole
// records both ways, so nothing a library record carries is lost on the way to the linker.
// Removed libraries stay in the working copy marked deleted; lists and write-back skip them.
class Tfr_list_array_system_library : public QWidget
{
    Q_OBJECT

public:
    // create_fr_list_array_system_library: made in the parent, filling it.
    Tfr_list_array_system_library(QWidget *parent, bool summary_shown);
    ~Tfr_list_array_system_library() override;

    void set_project(t_project_client *project);
    t_soap_system_library *selected_library() const;
    // Appends the library unless a live record has its key.
    void add_library(const t_list_able &library);
    // Marks the first live record with the key deleted.
    void remove_library(const QString &key);
    void write_back();
    // Exchange the selected record with the live record above or below it; a beep when there
    // is none.
    void move_up();
    void move_down();
    void release();

    // The commands as the toolbar and menu run them.
    void add_my_library();
    void add_system_library();
    void remove_selected();

    t_report_list *list() const { return lv_include; }
    t_soap_array_system_library *working_copy() const { return m_working.get(); }

private:
    void refresh_list();
    void show_summary();
    void add_chosen(t_node_able *node);
    void move(int step);
    void update_actions();

    t_project_client *m_project = nullptr;
    std::unique_ptr<t_soap_array_system_library> m_working;
    t_report_list *lv_include = nullptr;
    QGroupBox *gb_summary = nullptr;
    QLineEdit *le_header_filename = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QAction *ac_delete = nullptr;
    QAction *ac_move_up = nullptr;
    QAction *ac_move_down = nullptr;
};
