/*
 * Keeps the service time-out text in one function-local static that both functions read or
 * replace.
 */
#include "service_time_out.h"

namespace {

QString &time_out_text()
{
    static QString text = QStringLiteral("10000");
    return text;
}

} // namespace

QString service_time_out_text()
{
    return time_out_text();
}

void set_service_time_out_text(const QString &text)
{
    time_out_text() = text;
}
