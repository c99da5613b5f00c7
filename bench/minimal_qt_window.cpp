// The floor for the IDE's start-up: a Qt Widgets program that shows an empty main window and,
// given the start-up report option, reports when the window is shown and ends at once.
#include "app/start_up_report.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.show();
    if (start_up_report_requested(QCoreApplication::arguments())) {
        report_start_up_stage("shown");
        QTimer::singleShot(0, &window, [] { report_ready_and_quit(); });
    }
    return QApplication::exec();
}
