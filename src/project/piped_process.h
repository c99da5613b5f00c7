#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Runs one programmer tool (or a program built for this PC) as a child process and waits for
// its end on the caller's thread, handing each line of its output to a callback as it comes
// and calling an idle callback between polls, so the caller's window stays responsive and Stop
// can end the child.
//
// The child gets the program and its arguments as a list (no shell) and an empty standard
// input, and runs contained (t_contained_process): at every end of the run (the child's own
// end, a failure, a time-out or terminate()) and when the thread that ran it ends, everything
// it started ends with it, whatever it did to leave, so no program the tool started outlives
// it or keeps the serial port. A run must therefore start on a thread that lives as long as the
// program (the GUI thread); a killed IDE takes its run along. Everything the child wrote before
// its end is passed on, however slowly the callback takes it. Output is read as UTF-8 (invalid
// bytes become U+FFFD).
class TPipedProcess
{
public:
    using t_text_callback = std::function<void(const QString &)>;
    using t_idle_callback = std::function<void()>;

    static constexpr int default_time_limit_seconds = 120;
    // A line longer than this many bytes is passed on in pieces of at most this many.
    static constexpr qsizetype max_line_bytes = 64 * 1024;
    // What one run passes on or keeps of the output, both streams together: each line counts
    // its bytes and line_overhead_bytes (so that a flood of empty lines counts too). The rest is
    // read and dropped after the line "!! OUTPUT CUT : more than 8 MB; the rest of the output
    // is dropped"; the child runs on.
    static constexpr qint64 max_run_output_bytes = qint64(8) * 1024 * 1024;
    static constexpr qint64 line_overhead_bytes = 64;

    TPipedProcess();
    ~TPipedProcess();
    TPipedProcess(const TPipedProcess &) = delete;
    TPipedProcess &operator=(const TPipedProcess &) = delete;

    // Runs the program to its end; exit_code() holds the result: the child's exit status, or -1
    // when it could not start, crashed, ran out of time or was terminated.
    //
    // With a line callback, each line of standard output and standard error goes to it (a line
    // ends at a line feed; carriage returns are dropped; a last line without a line feed is
    // passed on too; a line longer than max_line_bytes comes in pieces), then the closing line
    // "Exit code: N"; the two line lists stay empty. Without one, output_lines() and
    // error_lines() hold the output. Either way at most max_run_output_bytes of it. A failed
    // start puts "Execute Error: " and the reason into error_lines() and the line callback.
    void execute_piped(const QString &program, const QStringList &arguments);

    // Ends the running child and everything it started (from the idle callback); the run then
    // ends with exit code -1. Does nothing when no child runs.
    void terminate();
    bool is_running() const { return m_running != nullptr; }

    int exit_code() const { return m_exit_code; }
    const QStringList &output_lines() const { return m_output_lines; }
    const QStringList &error_lines() const { return m_error_lines; }

    // A child that runs longer than the limit (more than that many whole seconds) is ended
    // with the line "!! TIMEOUT SECONDS : " and the seconds; no_timeout switches the limit off.
    bool no_timeout() const { return m_no_timeout; }
    void set_no_timeout(bool no_timeout) { m_no_timeout = no_timeout; }
    int time_limit_seconds() const { return m_time_limit_seconds; }
    void set_time_limit_seconds(int seconds) { m_time_limit_seconds = seconds; }

    // Each output line, the time-out notice, the start error and the closing line.
    void set_on_line(t_text_callback on_line) { m_on_line = std::move(on_line); }
    // The command line as one text for display, just before the start.
    void set_on_command(t_text_callback on_command) { m_on_command = std::move(on_command); }
    // Called once per poll while the child runs.
    void set_on_idle(t_idle_callback on_idle) { m_on_idle = std::move(on_idle); }
    // The folder the child starts in; empty: the IDE's own.
    void set_working_directory(const QString &folder) { m_working_directory = folder; }

private:
    class t_run;

    void line(const QString &text) const;

    int m_exit_code = 0;
    QStringList m_output_lines;
    QStringList m_error_lines;
    bool m_no_timeout = false;
    int m_time_limit_seconds = default_time_limit_seconds;
    t_text_callback m_on_line;
    t_text_callback m_on_command;
    t_idle_callback m_on_idle;
    QString m_working_directory;
    t_run *m_running = nullptr;
};
