// Renders the project window of a PC project for the README: a member registers on the
// stand-in over loopback and logs in through the server's road, a project "hello" is made from
// the C template for the PC through the account's New Project road, a target for this PC is
// added, built and run, and the project window, frame included when a window manager drew one,
// is written to the PNG named by PROJECT_WINDOW_PNG, with the left pane's tab named by
// PROJECT_WINDOW_TAB in front when that is set.
// Run by scripts/screenshot-project-window.sh (under a virtual display when there is one); not
// one of the suite's tests.
#include "choose_children.h"
#include "server_roads.h"

#include "model/base_app.h"
#include "project/project_roads_install.h"
#include "project/project_window_factory.h"
#include "server/project_roads.h"
#include "ui/project/form_project_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

namespace {

// The project windows' factory of the IDE.
void install_project_window()
{
    install_project_window_factory();
}

// The window as the screen shows it: with its frame from the screen of a real display, the
// window's own painting elsewhere (offscreen).
QPixmap picture_of(QWidget &window)
{
    QScreen *screen = window.screen();
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || !screen)
        return window.grab();
    const QRect frame = window.frameGeometry();
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

class ProjectWindowPicture : public ServerRoads
{
protected:
    ProjectWindowPicture()
    {
        install_project_roads();
        install_project_window();
    }
    ~ProjectWindowPicture() override
    {
        set_project_window_factory({});
        set_project_roads(nullptr);
    }
};

TEST_F(ProjectWindowPicture, PcProject)
{
    const QString png = qEnvironmentVariable("PROJECT_WINDOW_PNG");
    ASSERT_FALSE(png.isEmpty()) << "set PROJECT_WINDOW_PNG to the picture's path";
    client.path_execute = home.path() + QStringLiteral("/tools"); // where Run writes the program
    add_member(QStringLiteral("ada"));
    t_root_account *account = log_in(QStringLiteral("ada"));
    ASSERT_NE(account, nullptr) << log.join('\n').toStdString();

    choose_children(ui, {QStringLiteral("C_PC_HELLO")});
    ui.title_answer = [](t_project_title_request &request) {
        request.title = QStringLiteral("hello");
        return true;
    };
    account->new_project();
    ASSERT_EQ(account->opened().count(), 1) << ui.texts(QStringLiteral("error")).join('\n').toStdString();
    auto *window = dynamic_cast<QWidget *>(account->opened().at(0));
    ASSERT_NE(window, nullptr) << "the project window is no widget";
    window->show();
    // A target for this PC, built and run: the output panel shows the program's line.
    choose_children(ui, {QStringLiteral("PC_HOST")});
    auto *project_window = dynamic_cast<Tfrm_project_window *>(window);
    ASSERT_NE(project_window, nullptr);
    for (const char *command : {"ac_add_target", "ac_build_all_targets1", "ac_run"}) {
        project_window->update_actions();
        auto *action = window->findChild<QAction *>(QString::fromLatin1(command));
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
    }
    EXPECT_TRUE(ui.texts(QStringLiteral("information")).isEmpty())
        << ui.texts(QStringLiteral("information")).join('\n').toStdString();
    if (const QString tab = qEnvironmentVariable("PROJECT_WINDOW_TAB"); !tab.isEmpty()) {
        auto *pane = window->findChild<QTabWidget *>(QStringLiteral("pg_left"));
        ASSERT_NE(pane, nullptr);
        for (int i = 0; i < pane->count(); ++i) {
            if (pane->tabText(i) == tab)
                pane->setCurrentIndex(i);
        }
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50); // the window manager decorates it
    ASSERT_TRUE(picture_of(*window).save(png)) << "cannot write " << png.toStdString();
    window->close(); // before the account goes
}

} // namespace
