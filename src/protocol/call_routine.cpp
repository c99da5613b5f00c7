/*
 * Sends the formatter's request and decodes the reply into it, retrying time-outs. Only a
 * t_service_error is handled: a text without " time" shows a window and is rethrown, while a
 * time-out beeps six times and is retried.
 */
#include "protocol/call_routine.h"

#include "protocol/binary_formatter.h"
#include "protocol/call_feedback.h"
#include "protocol/service_errors.h"
#include "protocol/transport.h"

bool is_time_out_text(const QString &text)
{
    return text.toLower().contains(QLatin1String(" time"));
}

void proxy_make_call(TBinaryFormatter &formatter, t_transport &transport, t_call_feedback &feedback)
{
    constexpr int beeps_before_repeat = 6;
    for (int attempt = 1;; ++attempt) {
        try {
            const QByteArray reply = transport.exchange(formatter.save_to_stream());
            // Cleared only after a reply arrived, so a retry serializes the unchanged request
            // again.
            formatter.clear();
            formatter.load_from_stream(reply);
            return;
        } catch (const t_service_error &error) {
            if (!is_time_out_text(error.text())) {
                feedback.show_information(QStringLiteral("non timeout error occured ") + error.text());
                throw;
            }
            for (int i = 0; i < beeps_before_repeat; ++i)
                feedback.beep();
            // With 2 attempts: the first time-out beeps and loops, the second beeps and rethrows.
            if (attempt >= call_attempts_on_time_out)
                throw;
        }
    }
}
