/*
 * Implements the UI-services interface with Qt windows, mostly by forwarding to free functions of
 * the dialog modules. Log lines are buffered until a log callback exists and are then replayed in
 * order. Nested busy calls share one counter that drives the wait cursor. Editor, new-item and
 * explorer requests are looked up in the frame registry, and the found function is copied before
 * it is called. The busy and COM-port windows are made lazily and kept for this object's lifetime.
 * Server file dialogs are wrapped in small adapter classes that own the Qt dialog and forward each
 * call to it.
 */
#include "qt_ui_services.h"

#include "ui/account/form_edit_account_value.h"
#include "ui/account/form_password_recovery.h"
#include "ui/account/form_registration.h"
#include "ui/account/form_username_password.h"
#include "ui/common/busy_window.h"
#include "ui/common/exception_window.h"
#include "ui/common/message_window.h"
#include "ui/common/named_child.h"
#include "ui/common/screen_cursor.h"
#include "ui/project/form_project_title.h"
#include "ui/project/form_select_com_port.h"
#include "ui/project/form_build_options.h"
#include "ui/views/form_class_list_with_tools.h"
#include "ui/views/form_server_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

#include <utility>

namespace {

// The server file dialogs as the core sees them.
class t_qt_save_as_dialog final : public t_server_save_as_dialog
{
public:
    // Takes sole ownership of the dialog, and each override forwards unchanged to it, so the
    // dialog lives exactly as long as this adapter.
    explicit t_qt_save_as_dialog(std::unique_ptr<Tfrm_save_as_dlg> dialog) : m_dialog(std::move(dialog)) {}

    bool execute(const QString &initial_path) override { return m_dialog->execute(initial_path); }
    QString get_filename() const override { return m_dialog->get_filename(); }
    void refresh_folder() override { m_dialog->refresh_folder(); }

private:
    std::unique_ptr<Tfrm_save_as_dlg> m_dialog;
};

// Has the same shape for file selection: the core reads the chosen files through a count and an
// index.
class t_qt_select_file_dialog final : public t_server_select_file_dialog
{
public:
    explicit t_qt_select_file_dialog(std::unique_ptr<Tfrm_select_file_dlg> dialog) : m_dialog(std::move(dialog)) {}

    bool execute(const QString &initial_path) override { return m_dialog->execute(initial_path); }
    int get_selected_count() const override { return m_dialog->get_selected_count(); }
    QString get_selected_filename(int index) const override { return m_dialog->get_selected_filename(index); }

private:
    std::unique_ptr<Tfrm_select_file_dlg> m_dialog;
};

} // namespace

t_qt_ui_services::t_qt_ui_services() = default;

t_qt_ui_services::~t_qt_ui_services() = default;

// Replaces the callback. A null callback returns here, so later lines go back to the pending list.
// A non-null one first receives every pending line, in the order the lines were logged.
void t_qt_ui_services::set_log_callback(t_log_callback log)
{
    m_log = std::move(log);
    if (!m_log)
        return;
    // The list is moved out and emptied before the replay, so lines logged during the replay go
    // straight to the callback and no line is replayed twice.
    const QStringList pending = std::exchange(m_pending_log, {});
    for (const QString &line : pending)
        m_log(line);
}

void t_qt_ui_services::log(const QString &text)
{
    if (m_log)
        m_log(text);
    else
        m_pending_log.append(text);
}

// Logs before showing the error window, so the text is on record even while the modal window is
// open.
void t_qt_ui_services::report_missing_window(const QString &text)
{
    log(text);
    ::show_error(text);
}

void t_qt_ui_services::beep()
{
    QApplication::beep();
}

void t_qt_ui_services::show_information(const QString &text)
{
    ::show_information(text);
}

bool t_qt_ui_services::confirm(const QString &text)
{
    return ::confirm(text);
}

int t_qt_ui_services::ask_yes_no_cancel(const QString &caption, const QString &text)
{
    return ::ask_yes_no_cancel(caption, text);
}

bool t_qt_ui_services::show_error(const QString &text)
{
    return ::show_error(text);
}

void t_qt_ui_services::show_exception(const QString &what)
{
    log(what);
    show_exception_dialog(what);
}

void t_qt_ui_services::show_busy_message(const QString &text)
{
    busy_window().show_busy_message(text);
}

void t_qt_ui_services::start_busy_timer()
{
    busy_window().start_busy_timer();
}

// Nested pairs share the counter: begin, begin, end leaves 1 and keeps the wait cursor, and only
// the last matching end_busy brings the arrow back.
void t_qt_ui_services::begin_busy()
{
    ++m_busy_count;
    apply_busy_cursor();
}

void t_qt_ui_services::end_busy()
{
    --m_busy_count;
    apply_busy_cursor();
}

void t_qt_ui_services::apply_busy_cursor()
{
    set_screen_cursor(m_busy_count != 0 ? Qt::WaitCursor : Qt::ArrowCursor);
    // Processing events makes the cursor change appear before the caller starts its busy work;
    // other queued events are also handled at this point.
    QCoreApplication::processEvents();
}

void t_qt_ui_services::open_item_editor(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                        const t_item_operation &save_operation, const t_item_operation &can_edit,
                                        const t_editor_bounds &bounds)
{
    // A class with no registration and a registration without an editor opener both end in the
    // internal-error report and open nothing.
    const t_edit_frame_windows *windows = m_frames.find(frame_class);
    if (!windows || !windows->open_editor) {
        report_missing_window(QStringLiteral("Internal Error: no editor for ") + frame_class);
        return;
    }
    // A copy: the window may register further frames while it opens.
    const auto open_editor = windows->open_editor;
    open_editor({list, item, frame_class, save_operation, can_edit, bounds});
}

bool t_qt_ui_services::new_item_dialog(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                       const t_item_operation &save_operation)
{
    const t_edit_frame_windows *windows = m_frames.find(frame_class);
    if (!windows || !windows->run_new_item) {
        report_missing_window(QStringLiteral("Internal Error: no editor for ") + frame_class);
        return false;
    }
    const auto run_new_item = windows->run_new_item;
    // New items get an empty can-edit operation and the default editor rectangle. The dialog's
    // result is returned to the caller.
    return run_new_item({list, item, frame_class, save_operation, {}, default_editor_rect});
}

void t_qt_ui_services::open_explorer(t_list_able *root)
{
    if (!m_frames.explorer()) {
        report_missing_window(QStringLiteral("Internal Error: no explorer window"));
        return;
    }
    // The opener is copied before the call, like the editor openers, so a registry change while
    // the explorer opens cannot affect this call.
    const auto open_explorer = m_frames.explorer();
    open_explorer(root);
}

bool t_qt_ui_services::login_dialog(const t_login_request &request)
{
    // The user name the dialog fills is discarded; only its result reaches the caller.
    QString user_name;
    return run_login_dialog(request.logins, request.server, user_name);
}

bool t_qt_ui_services::registration_dialog(t_registration_request &request)
{
    return ::registration_dialog(request);
}

bool t_qt_ui_services::password_recovery_dialog(t_password_recovery_request &request)
{
    return ::password_recovery_dialog(request);
}

bool t_qt_ui_services::edit_email_dialog(QString &email)
{
    return ::edit_email_dialog(email);
}

bool t_qt_ui_services::edit_password_dialog(QString &password)
{
    return ::edit_password_dialog(password);
}

QString t_qt_ui_services::choose_file_to_save(const QString &proposed_name, const QString &default_extension)
{
    // The dialog is parented to the active window, if there is one. QFileDialog appends the
    // default suffix when the typed name has none.
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Save As"));
    named(&dialog, "save_file_dialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("All files (*)"));
    dialog.setDefaultSuffix(default_extension);
    dialog.selectFile(proposed_name);
    // A cancel, or an accept with no file, returns an empty string, which callers take as no
    // choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool t_qt_ui_services::choose_from_list(t_node_able *node, t_chosen_items &chosen)
{
    // The current selection goes in as the starting choice. On cancel, chosen is left untouched
    // and false is returned.
    std::optional<t_list_choice> choice = ::choose_from_list(node, chosen.selected);
    if (!choice)
        return false;
    chosen.selected = choice->selected;
    chosen.rows = std::move(choice->chosen);
    return true;
}

std::unique_ptr<t_server_save_as_dialog>
t_qt_ui_services::create_save_as_dialog(t_list_able *root, std::function<bool(const QString &)> project_name_is_new)
{
    // The name predicate moves into the Qt dialog before the dialog is wrapped.
    std::unique_ptr<Tfrm_save_as_dlg> dialog = create_save_as_dlg(root);
    dialog->project_name_is_new = std::move(project_name_is_new);
    return std::make_unique<t_qt_save_as_dialog>(std::move(dialog));
}

std::unique_ptr<t_server_select_file_dialog> t_qt_ui_services::create_select_file_dialog(t_list_able *root)
{
    return std::make_unique<t_qt_select_file_dialog>(create_select_file_dlg(root));
}

bool t_qt_ui_services::project_title_dialog(t_project_title_request &request)
{
    return execute_project_title(request);
}

void t_qt_ui_services::create_application_windows()
{
    // Each getter makes its window on its first call, so this only forces creation now; calling it
    // again creates nothing new.
    com_port_window();
    busy_window();
}

Tfrm_select_com_port &t_qt_ui_services::com_port_window()
{
    if (!m_com_port_window)
        m_com_port_window = std::make_unique<Tfrm_select_com_port>();
    return *m_com_port_window;
}

Tfrm_konnection_busy &t_qt_ui_services::busy_window()
{
    if (!m_busy_window)
        m_busy_window = std::make_unique<Tfrm_konnection_busy>();
    return *m_busy_window;
}

bool t_qt_ui_services::select_com_port(QString &port)
{
    // The same window object serves every call.
    return com_port_window().execute(port);
}

void t_qt_ui_services::edit_target_dialog(const t_build_options_request &request)
{
    ::edit_target_dialog(request);
}

void t_qt_ui_services::project_build_options_dialog(const t_build_options_request &request)
{
    ::project_build_options_dialog(request);
}
