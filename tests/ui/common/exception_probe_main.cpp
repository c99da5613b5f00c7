// Runs the IDE's application object with exceptions thrown from an event handler, a timer and
// a queued call; each must reach the exception window and the log, and the loop goes on.
#include "ui/shell/qt_ui_services.h"
#include "ui/shell/quorbix_application.h"

#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

class t_thrower : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("probe failure from an event handler");
        if (event->type() == QEvent::Type(QEvent::User + 1))
            throw 42;
        return QObject::event(event);
    }
};

void print(const char *prefix, const QString &text)
{
    std::printf("%s%s\n", prefix, text.toUtf8().constData());
    std::fflush(stdout);
}

// Closes every window that comes up modally with its Cancel, inside its modal loop, and prints
// its caption.
class t_window_closer : public QObject
{
public:
    t_window_closer() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow() && dialog->isModal()) {
            print("window: ", dialog->windowTitle());
            QTimer::singleShot(0, dialog, [dialog] {
                if (auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")))
                    cancel->click();
                else
                    dialog->reject();
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    t_quorbix_application app(argc, argv);
    t_qt_ui_services services;
    set_ui_services(&services);

    constexpr int expected_reports = 3;
    int reports = 0;
    services.set_log_callback([&](const QString &text) {
        print("log: ", text);
        if (++reports == expected_reports)
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    t_window_closer closer;

    t_thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
    QTimer::singleShot(0, &app, [] { throw std::logic_error("probe failure from a timer"); });
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(2); }); // bound, never reached

    const int rc = app.exec();
    set_ui_services(nullptr);
    if (rc == 0)
        std::puts("survived");
    return rc;
}
