#pragma once

#include <QString>

// The service time-out that every TCP proxy carries: 10 seconds until the user picks another.
inline constexpr int default_service_time_out_ms = 10000;
// The transports' own limit: the HTTP transport always keeps it, whatever the service
// time-out; a TCP transport keeps it when the service time-out is not a whole number.
inline constexpr int transport_time_out_ms = 90000;

// The service time-out in milliseconds as decimal text. The client root sets it when the
// user picks another; every TCP proxy made afterwards reads it.
QString service_time_out_text();
void set_service_time_out_text(const QString &text);
