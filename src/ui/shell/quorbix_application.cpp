/*
 * Wraps every event delivery in a try block, so a C++ exception thrown in a handler becomes a text
 * report and does not end the program. The report goes to a handler that can be replaced; the
 * default one passes the text to the UI services' exception display.
 */
#include "quorbix_application.h"

#include "model/ui_services.h"

#include <exception>
#include <utility>

t_quorbix_application::t_quorbix_application(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_handler([](const QString &what) { ui_services().show_exception(what); })
{
}

void t_quorbix_application::set_exception_handler(t_exception_handler handler)
{
    m_handler = std::move(handler);
}

bool t_quorbix_application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // Only std::exception keeps its message; anything else is reported as generic text.
        report(QString::fromUtf8(error.what()));
    } catch (...) {
        report(QStringLiteral("Unknown exception"));
    }
    // An event whose handler threw counts as not handled.
    return false;
}

void t_quorbix_application::report(const QString &what) noexcept
{
    if (!m_handler)
        return;
    try {
        m_handler(what);
    } catch (...) {
        // The report itself failed; the program still goes on.
    }
}
