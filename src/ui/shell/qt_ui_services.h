#pragma once

#include "ui/editors/edit_frame_registry.h"

#include "model/log_callback.h"
#include "model/ui_services.h"

#include <QStringList>

#include <memory>

class Tfrm_konnection_busy;
class Tfrm_select_com_port;

// The IDE's windows behind the UI-services interface: message windows, the exception window,
// the busy window, the hourglass counter and the account windows. The item editor, new-item
// and explorer windows are looked up in the registry of item windows by the edit frame's
// class name; a window no one registered is logged and shown as an "Internal Error" instead.
class t_qt_ui_services : public t_ui_services
{
public:
    t_qt_ui_services();
    ~t_qt_ui_services() override;

    // Where show_exception and the missing windows write their lines (the main window's log).
    // Lines written before a log is set are handed to it when it is.
    void set_log_callback(t_log_callback log);
    t_edit_frame_registry &frames() { return m_frames; }

    void beep() override;
    void show_information(const QString &text) override;
    bool confirm(const QString &text) override;
    int ask_yes_no_cancel(const QString &caption, const QString &text) override;
    bool show_error(const QString &text) override;
    void show_exception(const QString &what) override;
    void show_busy_message(const QString &text) override;
    void start_busy_timer() override;
    void begin_busy() override;
    void end_busy() override;
    void open_item_editor(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                          const t_item_operation &save_operation, const t_item_operation &can_edit,
                          const t_editor_bounds &bounds) override;
    bool new_item_dialog(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                         const t_item_operation &save_operation) override;
    void open_explorer(t_list_able *root) override;
    // The account windows: login, registration wizard, password recovery and the two change
    // dialogs.
    bool login_dialog(const t_login_request &request) override;
    bool registration_dialog(t_registration_request &request) override;
    bool password_recovery_dialog(t_password_recovery_request &request) override;
    bool edit_email_dialog(QString &email) override;
    bool edit_password_dialog(QString &password) override;
    // The windows of an open project. One COM port window serves every run.
    bool choose_from_list(t_node_able *node, t_chosen_items &chosen) override;
    std::unique_ptr<t_server_save_as_dialog>
    create_save_as_dialog(t_list_able *root, std::function<bool(const QString &name)> project_name_is_new) override;
    std::unique_ptr<t_server_select_file_dialog> create_select_file_dialog(t_list_able *root) override;
    bool project_title_dialog(t_project_title_request &request) override;
    bool select_com_port(QString &port) override;
    void edit_target_dialog(const t_build_options_request &request) override;
    void project_build_options_dialog(const t_build_options_request &request) override;
    QString choose_file_to_save(const QString &proposed_name, const QString &default_extension) override;

    // Makes the application-wide windows, in this order: the COM-port dialog
    // (frm_select_com_port) and the busy window (frm_konnection_busy). The start-up calls it
    // once the main window is made; each is otherwise made when first needed.
    void create_application_windows();
    Tfrm_select_com_port &com_port_window();
    // The single busy window.
    Tfrm_konnection_busy &busy_window();
    // The hourglass counter; not clamped, a negative count also shows the hourglass.
    int busy_count() const { return m_busy_count; }

private:
    void apply_busy_cursor();
    void log(const QString &text);
    // A window asked for that no one registered: logged and shown in the error window.
    void report_missing_window(const QString &text);

    std::unique_ptr<Tfrm_konnection_busy> m_busy_window;
    std::unique_ptr<Tfrm_select_com_port> m_com_port_window;
    int m_busy_count = 0;
    t_log_callback m_log;
    QStringList m_pending_log;
    t_edit_frame_registry m_frames;
};
