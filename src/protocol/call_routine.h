#pragma once

#include <QString>

class TBinaryFormatter;
class t_transport;
class t_call_feedback;

// How often the call routine sends a request that times out before the time-out reaches the
// caller.
inline constexpr int call_attempts_on_time_out = 2;

// Whether a failure text counts as a time-out: its lower-cased text contains " time".
bool is_time_out_text(const QString &text);

// The exchange of one operation: writes the formatter's request, sends it, and decodes the
// reply into the formatter. A failure whose text is a time-out is repeated once after six
// beeps; a second time-out passes on without a window. Any other failure of the exchange
// is shown as "non timeout error occured " and its text, then passed on. The request tree is
// kept until a reply came, so a repeat sends exactly the same request.
void proxy_make_call(TBinaryFormatter &formatter, t_transport &transport, t_call_feedback &feedback);
