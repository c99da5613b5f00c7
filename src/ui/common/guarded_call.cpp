/*
 * Runs the handler and catches only std::exception, passing its what() text, read as UTF-8, to the
 * exception window.
 */
#include "guarded_call.h"

#include "model/ui_services.h"

#include <QString>

#include <exception>

void run_guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ui_services().show_exception(QString::fromUtf8(error.what()));
    }
}
