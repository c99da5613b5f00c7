/*
 * Gives the application its user-interface services on Qt. Log lines go to a callback once one is
 * set; lines logged before it are queued and replayed in order. Message calls forward to the
 * global dialog functions, begin_busy and end_busy keep a nesting count that drives the wait
 * cursor, and editor and explorer windows are looked up in m_frames, reporting an internal error
 * when none is registered. The login, registration, password recovery, e-mail and password dialogs
 * report a missing window and return false.
 */
#include "qt_ui_services.h"

#include "busy_window.h"
#include "exception_window.h"
#include "message_window.h"
#include "screen_cursor.h"

#include <QApplication>

#include <utility>

t_qt_ui_services::t_qt_ui_services()
    : m_busy_window(std::make_unique<Tfrm_konnection_busy>())
{
}

t_qt_ui_services::~t_qt_ui_services() = default;

void t_qt_ui_services::set_log_callback(t_log_callback log)
{
    // A null callback keeps lines queued.
    m_log = std::move(log);
    if (!m_log)
        return;
    // exchange empties the queue before replay, so three early lines are sent once, in order, and
    // lines logged during the replay go to the callback directly.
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

void t_qt_ui_services::report_missing_window(const QString &text)
{
    // Logs the text before showing it, so the message also reaches the log or its queue.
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
    m_busy_window->show_busy_message(text);
}

void t_qt_ui_services::start_busy_timer()
{
    m_busy_window->start_busy_timer();
}

void t_qt_ui_services::begin_busy()
{
    // Nested calls count up: two begin_busy and one end_busy keep the wait cursor.
    ++m_busy_count;
    apply_busy_cursor();
}

void t_qt_ui_services::end_busy()
{
    // Every end_busy must follow a begin_busy; the arrow returns only when the count is back to
    // exactly zero.
    --m_busy_count;
    apply_busy_cursor();
}

void t_qt_ui_services::apply_busy_cursor()
{
    set_screen_cursor(m_busy_count != 0 ? Qt::WaitCursor : Qt::ArrowCursor);
    // Events are processed so the cursor change takes effect before the caller's work goes on.
    QCoreApplication::processEvents();
}

void t_qt_ui_services::open_item_editor(t_list_of_nodes *list, t_list_able *item, const QString &frame_class,
                                        const t_item_operation &save_operation, const t_item_operation &can_edit,
                                        const t_editor_bounds &bounds)
{
    const t_edit_frame_windows *windows = m_frames.find(frame_class);
    // An unknown frame class, or one without an editor opener, is reported and opens nothing.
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
    // A new item gets no can_edit check and the default editor rectangle.
    return run_new_item({list, item, frame_class, save_operation, {}, default_editor_rect});
}

void t_qt_ui_services::open_explorer(t_list_able *root)
{
    // Without a registered explorer the call only reports the error.
    if (!m_frames.explorer()) {
        report_missing_window(QStringLiteral("Internal Error: no explorer window"));
        return;
    }
    const auto open_explorer = m_frames.explorer();
    open_explorer(root);
}

bool t_qt_ui_services::login_dialog(const t_login_request &)
{
    report_missing_window(QStringLiteral("Internal Error: the login window is not built yet"));
    return false;
}

bool t_qt_ui_services::registration_dialog(t_registration_request &)
{
    report_missing_window(QStringLiteral("Internal Error: the registration window is not built yet"));
    return false;
}

bool t_qt_ui_services::password_recovery_dialog(t_password_recovery_request &)
{
    report_missing_window(QStringLiteral("Internal Error: the password recovery window is not built yet"));
    return false;
}

bool t_qt_ui_services::edit_email_dialog(QString &)
{
    report_missing_window(QStringLiteral("Internal Error: the e-mail address window is not built yet"));
    return false;
}

bool t_qt_ui_services::edit_password_dialog(QString &)
{
    report_missing_window(QStringLiteral("Internal Error: the password window is not built yet"));
    return false;
}
