#include "klinet_as_window_main.h"

#include "form_about.h"
#include "ui/common/form_style.h"
#include "ui/common/image_list.h"
#include "ui/common/log_window.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"

#include "model/refresh_mgr.h"
#include "model/ui_services.h"
#include "model/version_text.h"
#include "protocol/service_time_out.h"
#include "server/klient_class.h"
#include "tables/quorbix_error.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

t_klient *g_main_client = nullptr;

// How long after it shows the window looks once more for the frame a window manager gave it.
constexpr int frame_check_delay_ms = 300;

// The bar's bounds: at least this wide, at most this high.
constexpr int min_width = 200;
constexpr int max_height = 200;

struct t_timeout_entry
{
    const char *name;
    const char *caption;
    int seconds;
};

constexpr t_timeout_entry timeout_entries[] = {
    {"ac_timeout_2_seconds", "2 seconds", 2},   {"ac_timeout_5_seconds", "5 seconds", 5},
    {"ac_timeout_10_seconds", "10 seconds", 10}, {"ac_timeout_20_seconds", "20 seconds", 20},
    {"ac_timeout_30_seconds", "30 seconds", 30}, {"ac_timeout_60_seconds", "60 seconds", 60},
};

} // namespace

t_klient *main_client()
{
    return g_main_client;
}

Tfrm_main::Tfrm_main(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frm_main"));
    m_log_window = new Tfrm_log(this);
    m_log_window->show();
    m_log_window->raise();
    apply_form_style(this, 0);
    setWindowTitle(get_version_text());
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    build_actions();
    build_menu();
    fit_menu_and_toolbar();
    place_at_top_left(this);

    lbl_frame_count = named(new QLabel(this), "lbl_frame_count");
    lbl_frame_count->hide();
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this,
            [this] { lbl_frame_count->setText(QString::number(refresh_manager().count())); });
    Timer1->start();

    m_loaded = false;
    m_client = std::make_unique<t_klient>([this](const QString &text) { log_line(text); });
    g_main_client = m_client.get();
}

void Tfrm_main::open_first_explorer()
{
    ui_services().open_explorer(m_client.get());
}

Tfrm_main::~Tfrm_main()
{
    g_main_client = nullptr;
    m_client.reset();
}

void Tfrm_main::build_actions()
{
    ac_explore = named(new QAction(image_list_icon(1001), QStringLiteral("Explore"), this), "ac_explore");
    connect(ac_explore, &QAction::triggered, this, [this] { ui_services().open_explorer(m_client.get()); });

    ac_quit = named(new QAction(image_list_icon(339), QStringLiteral("&Quit"), this), "ac_quit");
    connect(ac_quit, &QAction::triggered, this, &QWidget::close);

    ac_about = named(new QAction(QStringLiteral("About"), this), "ac_about");
    connect(ac_about, &QAction::triggered, this, [] { show_about(); });

    ac_show_log = named(new QAction(image_list_icon(102), QStringLiteral("Log"), this), "ac_show_log");
    connect(ac_show_log, &QAction::triggered, this, &Tfrm_main::show_log);

    ac_close_all = named(new QAction(image_list_icon(335), QStringLiteral("Logout All"), this), "ac_close_all");
    ac_close_all->setEnabled(false);
    connect(ac_close_all, &QAction::triggered, this, &Tfrm_main::logout_all);

    // One exclusive group: exactly one time-out is checked at a time.
    timeout_group = named(new QActionGroup(this), "timeout_group");
    timeout_group->setExclusive(true);
    for (const t_timeout_entry &entry : timeout_entries) {
        auto *action = new QAction(QString::fromLatin1(entry.caption), timeout_group);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setCheckable(true);
        const int milliseconds = entry.seconds * 1000;
        action->setChecked(milliseconds == default_service_time_out_ms);
        connect(action, &QAction::triggered, this,
                [this, milliseconds] { m_client->set_service_time_out(milliseconds); });
        timeout_actions.append(action);
    }
}

void Tfrm_main::build_menu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(ac_explore);
    file->addAction(ac_close_all);
    file->addSeparator();
    file->addAction(ac_quit);
    // "Logout All" follows whether some server has a login.
    connect(file, &QMenu::aboutToShow, this, [this] { ac_close_all->setEnabled(m_client->is_connected()); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Help"));
    help->addAction(ac_about);
    help->addSeparator();
    help->addAction(ac_show_log);
    QMenu *timeouts = help->addMenu(QStringLiteral("Default Timout"));
    timeouts->addActions(timeout_actions);
    QAction *preferences = help->addAction(QStringLiteral("Preferences"));
    preferences->setObjectName(QStringLiteral("mi_preferences"));
    preferences->setVisible(false);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setMovable(false);
    ToolBar1->addAction(ac_explore);
    ToolBar1->addAction(ac_quit);
    ToolBar1->hide();
}

int Tfrm_main::menu_and_toolbar_width() const
{
    const QMargins margins = contentsMargins();
    return std::max(menuBar()->sizeHint().width(), ToolBar1->sizeHint().width()) + margins.left() + margins.right();
}

void Tfrm_main::fit_menu_and_toolbar()
{
    ensurePolished();
    const int width = std::max(min_width, menu_and_toolbar_width());
    setMinimumWidth(width);
    // A narrow bar: as wide as its menu and toolbar need and exactly as high as they are (the
    // toolbar once shown), never an empty area.
    const int height = std::min(max_height, sizeHint().height());
    setMaximumHeight(height);
    resize(width, height);
}

void Tfrm_main::keep_frame_at_top_left()
{
    // The window manager decorates the window after it is shown: once its frame is known (or
    // changes), the window goes back to the corner with the frame. A window the user moved
    // keeps its frame, so it stays where the user put it.
    const QMargins margins = frame_margins(this);
    if (margins == m_placed_with)
        return;
    m_placed_with = margins;
    place_at_top_left(this);
}

void Tfrm_main::log_line(const QString &text)
{
    if (!m_loaded) {
        raise();
        activateWindow();
    }
    m_log_window->add_line(text);
}

bool Tfrm_main::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Show:
        // The window manager's frame usually comes without a move of the window itself.
        QTimer::singleShot(frame_check_delay_ms, this, &Tfrm_main::keep_frame_at_top_left);
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        keep_frame_at_top_left();
        break;
    default:
        break;
    }
    if (event->type() == QEvent::WindowActivate && !m_loaded)
        first_activation();
    // A desktop without a window manager never activates the window: load once it shows.
    if (event->type() == QEvent::Show && !m_loaded)
        QTimer::singleShot(0, this, &Tfrm_main::first_activation);
    return handled;
}

void Tfrm_main::wait_for_start_up()
{
    m_waiting_for_start_up = true;
}

void Tfrm_main::start_up_done()
{
    m_waiting_for_start_up = false;
    if (isVisible() && !m_loaded)
        QTimer::singleShot(0, this, &Tfrm_main::first_activation);
}

void Tfrm_main::first_activation()
{
    if (m_loaded || m_waiting_for_start_up)
        return;
    m_loaded = true;
    try {
        m_client->load();
    } catch (const t_error &e) {
        // The window stays usable: the user sees why nothing was loaded.
        log_line(e.text());
        ui_services().show_error(e.text());
    }
    log_line(QStringLiteral("Finished Loading."));
    ToolBar1->show();
    fit_menu_and_toolbar();
    m_log_window->hide();
    offer_add_server();
    emit client_loaded();
}

void Tfrm_main::offer_add_server()
{
    if (m_client->get_servers()->count() > 0)
        return;
    if (ui_services().confirm(
            QStringLiteral("You have no Nuvel servers registered.\r\nWould you like to add a Nuvel server now?")))
        m_client->add_server();
}

void Tfrm_main::show_log()
{
    m_log_window->show();
    m_log_window->raise();
    m_log_window->activateWindow();
}

void Tfrm_main::logout_all()
{
    if (!ui_services().confirm(QStringLiteral("Logout all accounts?")))
        return;
    QString reason;
    if (!m_client->can_close(reason))
        ui_services().show_information(reason);
}

bool Tfrm_main::may_exit()
{
    if (!ui_services().confirm(QStringLiteral("Quorbix IDE\r\n\r\nDo you want to exit?")))
        return false;
    show_log();
    m_log_window->add_line(QStringLiteral("User Requests IDE Exit"));
    m_log_window->repaint();
    QApplication::processEvents();
    QString reason;
    if (!m_client->can_close(reason)) {
        log_line(reason);
        ui_services().show_information(reason);
        return false;
    }
    QThread::msleep(static_cast<unsigned long>(exit_pause_ms));
    return true;
}

void Tfrm_main::closeEvent(QCloseEvent *event)
{
    if (!may_exit()) {
        event->ignore();
        return;
    }
    event->accept();
    // The explorers are windows of their own: the program ends with this one. Not quit(): it
    // asks every window to close first and gives up at the first that refuses, and the log
    // window, shown again above, only hides.
    QCoreApplication::exit(0);
}
