#pragma once

#include <QString>
#include <QStringList>

// The command-line option that makes a program report once its main window is shown and
// loaded, and end: the start-up benchmark measures the IDE and a minimal Qt program with it.
inline constexpr char start_up_report_option[] = "--report-start-up";

bool start_up_report_requested(const QStringList &arguments);

// The resident memory of this process, and its peak, in kB (from /proc/self/status; -1 when
// it cannot be read).
struct t_resident_memory
{
    qint64 resident_kb = -1;
    qint64 peak_kb = -1;
};
t_resident_memory resident_memory();

// Writes one line "shown resident_kb=<n> peak_kb=<n>" (and the extra text, when given) to the
// standard output and leaves the event loop at once (no window is asked to close).
void report_start_up_and_quit(const QString &extra = QString());
