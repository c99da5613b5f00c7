#pragma once

#include <QApplication>

#include <functional>

// The application object. No exception may cross Qt's event loop: one that escapes an event
// handler (or a slot run from one) is caught here and handed to the exception handler, and
// the program goes on.
class t_quorbix_application : public QApplication
{
    Q_OBJECT

public:
    using t_exception_handler = std::function<void(const QString &what)>;

    t_quorbix_application(int &argc, char **argv);

    // The default handler passes the text to ui_services().show_exception, which logs it and
    // shows the exception window; install the UI services before the message loop runs.
    void set_exception_handler(t_exception_handler handler);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void report(const QString &what) noexcept;

    t_exception_handler m_handler;
};
