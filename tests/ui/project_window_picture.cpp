// Renders the project window of a PC project for the README: a member registers on the
// stand-in over loopback and logs in through the server's road, a folder is made, a PC project
// is opened in its window, and the window, frame included when a window manager drew one, is
// written to the PNG named by PROJECT_WINDOW_PNG. Run by scripts/screenshot-project-window.sh
// (under a virtual display when there is one); not one of the suite's tests.
#include "server_roads.h"

#include "server/directory_class.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

// Opens a new PC project of the account in its project window and answers the window; none
// (with the reason) while the project window is not built.
QWidget *open_pc_project_window(t_root_account &, t_directory &, QString &error)
{
    error = QStringLiteral("Internal Error: the project window is not built yet");
    return nullptr;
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
};

TEST_F(ProjectWindowPicture, PcProject)
{
    const QString png = qEnvironmentVariable("PROJECT_WINDOW_PNG");
    ASSERT_FALSE(png.isEmpty()) << "set PROJECT_WINDOW_PNG to the picture's path";
    add_member(QStringLiteral("ada"));
    t_root_account *account = log_in(QStringLiteral("ada"));
    ASSERT_NE(account, nullptr) << log.join('\n').toStdString();
    t_directory *folder = account->my_folders()->create_sub_directory(QStringLiteral("blinky"));
    ASSERT_NE(folder, nullptr) << ui.texts(QStringLiteral("information")).join('|').toStdString();

    QString error;
    QWidget *window = open_pc_project_window(*account, *folder, error);
    ASSERT_NE(window, nullptr) << error.toStdString();
    window->show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50); // the window manager decorates it
    ASSERT_TRUE(picture_of(*window).save(png)) << "cannot write " << png.toStdString();
}

} // namespace
