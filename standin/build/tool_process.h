#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct t_process_outcome
{
    bool started = false;
    bool timed_out = false;
    int exit_code = -1;
    QByteArray std_out;
    QByteArray std_error;

    bool succeeded() const { return started && !timed_out && exit_code == 0; }
};

// Runs a program with an argument list (no shell) in a folder, with no input, and waits for
// it, contained (t_contained_process): a run that outlasts the time limit is terminated, and at
// every end of the run, and when the server dies, whatever the program started ends too.
t_process_outcome run_tool(const QString &program, const QStringList &arguments, const QString &folder,
                           int time_limit_ms);

// A program's full path: from the folder when one is given, otherwise from the search path;
// empty when there is no such executable.
QString find_tool(const QString &folder, const QString &name);

// Output bytes as lines (UTF-8, line ends of either kind, no empty last line).
QStringList output_lines(const QByteArray &bytes);
