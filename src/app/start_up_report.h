#pragma once

#include <QString>
#include <QStringList>

// The command-line option that makes a program report when its main window is shown and when
// it is ready for the user (the IDE: its client loaded), and end then: the start-up benchmark
// measures the IDE and a minimal Qt program with it.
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

// Writes one line "<stage> resident_kb=<n> peak_kb=<n>" (and the extra text, when given) to
// the standard output at once.
void report_start_up_stage(const char *stage, const QString &extra = QString());
// Reports the stage "ready" and leaves the event loop at once (no window is asked to close).
void report_ready_and_quit(const QString &extra = QString());
