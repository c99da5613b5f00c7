#pragma once

#include "model/base_app.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QTabWidget;
class QTimer;
class Tf_fr_find_replace;
class Tfr_list_array_system_library;
class Tfr_output;
class Tfr_project_inspector;
class Tfr_project_target;
class Tfr_source_pages;
class Tfr_tree_and_list;
class t_document;
class t_project_client;
class t_soap_array_source;

// The window of one open server project. It owns the project and shows it in its panels:
// targets, inspector, editor pages, output, a server browser, find and replace, libraries. It
// offers the project's commands in menus, a toolbar and keys, and is the project's window:
// the project reports its work through the t_base_app operations.
//
// Every command that starts server work or a tool asks "not busy" when it runs, not only when
// its state was last shown, so a key pressed while a build processes window messages starts
// nothing. Closing takes the window out of its account's open windows, tears the panels down
// and only then frees the project.
class Tfrm_project_window : public QMainWindow, public t_base_app
{
    Q_OBJECT

public:
    // create_project_window: the window for the project, shown.
    explicit Tfrm_project_window(std::unique_ptr<t_project_client> project);
    ~Tfrm_project_window() override;

    t_project_client *project() const { return m_project.get(); }
    t_soap_array_source &window_files() const { return *m_window_files; }

    // The caption rule: "* " when the project is modified, the project file's name without
    // folder and extension, then " : " and the selected target's board.
    QString caption_text() const;
    static QString caption_text(const QString &header_name, bool modified, const QString &board_name);

    // The browser's open event for a document: its path relative to the project's folder; a
    // document already open (a project file or a window file) gets its page brought forward.
    void open_server_document(t_document *document);
    // A document's path below "my_folders" relative to the project file's folder.
    static QString relative_to_project(const QString &project_name, const QString &path);

    // One tick of the bottom area's blink; the colour it shows.
    void blink_tick();
    QColor bottom_colour() const;

    // Re-evaluates every command's enabling rule (menus are asked when they open and on each
    // blink tick).
    void update_actions();

    Tfr_output *output() const { return m_output; }
    Tfr_project_target *targets() const { return m_targets; }
    Tfr_project_inspector *inspector() const { return m_inspector; }
    Tfr_source_pages *source_pages() const { return m_source_pages; }
    Tfr_list_array_system_library *libraries() const { return m_libraries; }
    Tfr_tree_and_list *browser() const { return m_browser; }
    QTabWidget *bottom_tabs() const { return pc_bottom; }

    // t_base_app
    void refresh_view() override;
    void begin_output_section(const QString &text) override;
    void add_output_line(const QString &text) override;
    void task_begin(const QString &text, int step_count) override;
    void subtask_begin(const QString &text, int step_count) override;
    void show_target_result(t_soap_target *target) override;
    void task_result(bool ok) override;
    void task_end() override;
    void open_file_page(t_soap_source *file) override;
    void close_file_page(t_soap_source *file) override;
    void refresh_file_caption(t_soap_source *file) override;
    void open_new_file_page(t_soap_source *file) override;
    void file_removed(t_soap_source *file) override;
    void remove_item_node(t_soap_record *object) override;
    void add_target_node(t_soap_target *target) override;
    t_soap_target *get_selected_target() override;
    bool save_window_files() override;
    // None once the window agreed to close.
    t_soap_project_base *shown_project() override;
    void bring_to_front() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct t_command
    {
        QAction *action;
        std::function<bool()> enabled;
    };

    QAction *add_command(const char *caption, const char *name, const QKeySequence &key,
                         std::function<bool()> enabled, std::function<void()> handler);
    void build_menus();
    void init();
    bool may_close();
    void apply_caption();
    void begin_debug_output();
    bool not_busy() const;
    t_soap_source *page_file() const;
    t_soap_source *find_open_file(const QString &name) const;

    std::unique_ptr<t_project_client> m_project;
    std::unique_ptr<t_soap_array_source> m_window_files;
    std::vector<t_command> m_commands;
    QWidget *pnl_bottom = nullptr;
    QTabWidget *pg_left = nullptr;
    QTabWidget *pc_bottom = nullptr;
    Tfr_output *m_output = nullptr;
    Tfr_project_inspector *m_inspector = nullptr;
    Tfr_source_pages *m_source_pages = nullptr;
    Tf_fr_find_replace *m_find_replace = nullptr;
    Tfr_project_target *m_targets = nullptr;
    Tfr_tree_and_list *m_browser = nullptr;
    Tfr_list_array_system_library *m_libraries = nullptr;
    QTimer *m_blink_timer = nullptr;
    QColor m_bottom_colour;
    bool m_first_shown = false;
    bool m_closed = false;
};

// Installs the factory by which the server opens projects into project windows.
void install_project_window_factory();
