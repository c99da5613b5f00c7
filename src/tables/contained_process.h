#pragma once

#include "pipe_ends.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// A child process that takes everything it starts along with it. The program runs under our
// reaper (quorbix_reaper, installed beside the executable): the reaper is the child of this
// process, in a session of its own, and gets SIGTERM when the thread that started it ends; it
// makes itself the child subreaper of whatever the program starts and runs the program below a
// process of its own that supervises it: where the system lets it, the first process of a PID
// namespace of its own, otherwise a child subreaper, so that a program that kills or stops the
// process above it still leaves nothing behind. At the program's end, at terminate() and at the
// death of the starting thread, every descendant ends -- also one that called setsid, forked
// twice or moved to another process group -- before the reaper itself ends. So once the run has
// ended, nothing the program started runs any more and nothing holds its output pipes.
//
// The program keeps the process's channels, environment and working folder, standard input
// and output as set on process(), and cannot take a controlling terminal. A run must start on a
// thread that lives as long as the run (the GUI thread, or a thread that waits for the run).
//
// Where the reaper cannot run here (take_containment_notice() says why: it is missing, someone
// other than the user or root owns it or may change it or a folder above it, or it does not
// work here), the program starts as the direct child in a session of its own and dies with the
// starting thread: its process group is ended at the end of the run, and what left the group
// survives.
class t_contained_process
{
public:
    t_contained_process();
    // A run still going is terminated.
    ~t_contained_process();
    t_contained_process(const t_contained_process &) = delete;
    t_contained_process &operator=(const t_contained_process &) = delete;

    // The child process: channels, environment and working folder are set on it before start().
    QProcess &process() { return m_process; }
    // Descriptors (pipe ends) the child gets as its standard output and error in place of the
    // process's channels; -1 keeps the channel.
    void set_output_descriptors(int out_fd, int err_fd)
    {
        m_out_fd = out_fd;
        m_err_fd = err_fd;
    }

    // Starts the program with its arguments (a name without a slash is looked up on PATH).
    // False when nothing started (error_text() says why); a program that the reaper could not
    // start shows only once the run has ended (program_started()).
    bool start(const QString &program, const QStringList &arguments);

    // True once the run has ended, waiting at most `ms` for its end (0: only asks).
    bool wait_for_end(int ms);
    // SIGTERM to the program and what it started, SIGKILL to all of it once the program has
    // ended or after the grace time; returns when the run has ended.
    void terminate();

    // Once the run has ended: whether the program started at all (else error_text() says why),
    // whether it exited on its own rather than by a signal, and its exit status.
    bool program_started() const { return m_error_text.isEmpty(); }
    bool exited_normally() const { return m_exited_normally; }
    int exit_code() const { return m_exit_code; }
    QString error_text() const { return m_error_text; }
    // How the run was contained: "pid-namespace", "subreaper", or empty for a process group.
    QString containment() const { return m_containment; }

    // When runs cannot be contained here, the line for the log that says so and why, at the
    // first call in the process; empty at later calls and when runs are contained. Found out
    // once per process, at the first call or start.
    static QString take_containment_notice();
    // The reaper the runs of this process start under from now on, checked at its next use,
    // instead of the one beside the executable (for tests; empty: that one again). A file that
    // is no working reaper leaves the runs uncontained.
    static void use_reaper(const QString &file);
    // The environment variable that, set to anything when a run starts, keeps that run out of a
    // PID namespace: the reaper contains it as the subreaper only (for tests and benchmarks of
    // that mode). The reaper has its own copy (reaper/reaper_main.cpp): the two must agree.
    static constexpr char no_namespace_variable[] = "QUORBIX_REAPER_NO_NAMESPACE";

private:
    void conclude();
    void read_report();

    QProcess m_process;
    int m_out_fd = -1;
    int m_err_fd = -1;
    t_fd m_report; // read end of the reaper's report
    qint64 m_pid = 0;
    bool m_contained = false;
    bool m_running = false;
    bool m_exited_normally = false;
    int m_exit_code = -1;
    QString m_error_text;
    QString m_containment;
};
