#pragma once

#include <QString>

// The service time-out in milliseconds as decimal text ("10000" at start). The main window's
// time-out menu writes it; every TCP proxy made afterwards reads it.
QString service_time_out_text();
void set_service_time_out_text(const QString &text);
