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
    m_log = std::move(log);
}

void t_qt_ui_services::set_item_editor_opener(t_item_editor_opener opener)
{
    m_item_editor_opener = std::move(opener);
}

void t_qt_ui_services::set_new_item_runner(t_new_item_runner runner)
{
    m_new_item_runner = std::move(runner);
}

void t_qt_ui_services::set_explorer_opener(t_explorer_opener opener)
{
    m_explorer_opener = std::move(opener);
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
    if (m_log)
        m_log(what);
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
    QCoreApplication::processEvents();
}

void t_qt_ui_services::open_item_editor(t_list_of_nodes *list, t_list_able *item,
                                        const QString &frame_class,
                                        const t_item_operation &save_operation,
                                        const t_item_operation &can_edit,
                                        const t_editor_bounds &bounds)
{
    if (m_item_editor_opener)
        m_item_editor_opener(list, item, frame_class, save_operation, can_edit, bounds);
}

bool t_qt_ui_services::new_item_dialog(t_list_of_nodes *list, t_list_able *item,
                                       const QString &frame_class,
                                       const t_item_operation &save_operation)
{
    return m_new_item_runner && m_new_item_runner(list, item, frame_class, save_operation);
}

void t_qt_ui_services::open_explorer(t_list_able *root)
{
    if (m_explorer_opener)
        m_explorer_opener(root);
}
