#pragma once

#include <QMainWindow>
#include <QMargins>

#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QTimer;
class QToolBar;
class Tfrm_log;
class t_klient;

// The program's small main window: a bar with a toolbar and a menu. It owns the client root
// and the log window, loads the client on its first activation, offers to register a first
// server, sets the service time-out and asks before the program ends, logging out every
// account.
class Tfrm_main : public QMainWindow
{
    Q_OBJECT

public:
    // Makes the log window (shown), the bar and the client root.
    explicit Tfrm_main(QWidget *parent = nullptr);
    ~Tfrm_main() override;

    // The last step of the window's making: the first explorer window over the client. The
    // start-up shows the bar before it.
    void open_first_explorer();

    t_klient *client() const { return m_client.get(); }
    Tfrm_log *log_window() const { return m_log_window; }
    bool loaded() const { return m_loaded; }

    // The log callback of every item of the object model.
    void log_line(const QString &text);
    // Loads the client; runs once, on the first activation.
    void first_activation();
    // The start-up shows the window before it has made its other windows: until it is done,
    // an activation loads nothing (a window shown or activated meanwhile loads then).
    void wait_for_start_up();
    void start_up_done();
    void offer_add_server();

    // The width that shows the whole menu bar and toolbar.
    int menu_and_toolbar_width() const;

    // How long the exit waits once every server agreed (the accounts' logouts settle).
    int exit_pause_ms = 1000;

signals:
    // The first activation has loaded the client (and offered a first server).
    void client_loaded();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build_actions();
    void build_menu();
    void fit_menu_and_toolbar();
    void keep_frame_at_top_left();
    void show_log();
    void logout_all();
    bool may_exit();

    Tfrm_log *m_log_window = nullptr;
    std::unique_ptr<t_klient> m_client;
    bool m_loaded = false;
    bool m_waiting_for_start_up = false;
    QMargins m_placed_with; // the frame the last placement allowed for

    QToolBar *ToolBar1 = nullptr;
    QLabel *lbl_frame_count = nullptr;
    QTimer *Timer1 = nullptr;
    QAction *ac_explore = nullptr;
    QAction *ac_quit = nullptr;
    QAction *ac_about = nullptr;
    QAction *ac_show_log = nullptr;
    QAction *ac_close_all = nullptr;
    QActionGroup *timeout_group = nullptr;
    QList<QAction *> timeout_actions; // 2, 5, 10, 20, 30 and 60 seconds
};

// The client root of the running program, made by the main window.
t_klient *main_client();
