#pragma once

#include "model/log_callback.h"
#include "model/ui_services.h"

#include <functional>
#include <memory>

class Tfrm_konnection_busy;

// The IDE's windows behind the UI-services interface: message windows, the exception window,
// the busy window and the hourglass counter. The item editor, new-item and explorer windows
// belong to the windows that build them; they plug in through the three setters below.
class t_qt_ui_services : public t_ui_services
{
public:
    using t_item_editor_opener =
        std::function<void(t_list_of_nodes *, t_list_able *, const QString &, const t_item_operation &,
                           const t_item_operation &, const t_editor_bounds &)>;
    using t_new_item_runner = std::function<bool(t_list_of_nodes *, t_list_able *, const QString &,
                                                 const t_item_operation &)>;
    using t_explorer_opener = std::function<void(t_list_able *)>;

    t_qt_ui_services();
    ~t_qt_ui_services() override;

    // Where show_exception writes the exception's text (the main window's log).
    void set_log_callback(t_log_callback log);
    void set_item_editor_opener(t_item_editor_opener opener);
    void set_new_item_runner(t_new_item_runner runner);
    void set_explorer_opener(t_explorer_opener opener);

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

    // The single busy window (frm_konnection_busy), made with this object.
    Tfrm_konnection_busy &busy_window() const { return *m_busy_window; }
    // The hourglass counter; not clamped, a negative count also shows the hourglass.
    int busy_count() const { return m_busy_count; }

private:
    void apply_busy_cursor();

    std::unique_ptr<Tfrm_konnection_busy> m_busy_window;
    int m_busy_count = 0;
    t_log_callback m_log;
    t_item_editor_opener m_item_editor_opener;
    t_new_item_runner m_new_item_runner;
    t_explorer_opener m_explorer_opener;
};
