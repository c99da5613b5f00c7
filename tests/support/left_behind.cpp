/*
 * Starts programs that try to outlive a contained run and follows them by process id together with
 * a time in clock ticks since the boot, so that a later process that reuses the id is not taken
 * for them. State and start time come from /proc/<pid>/stat. The guards set process-wide settings
 * of t_contained_process for their lifetime, and mode_unavailable runs a trivial program to learn
 * which containment this machine gives.
 */
#include "left_behind.h"

#include "fake_tool.h"

#include "tables/contained_process.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

QString write_left_behind_sleeper(const QString &folder)
{
    return write_tool_script(folder, QStringLiteral("left_behind"),
                             read_own_pid + "\necho $pid > \"$1\"\nexec sleep 300");
}

QByteArray start_left_behind(const QString &sleeper, t_escape escape, const QString &pid_file)
{
    // The pid file becomes the sleeper's $1.
    const QByteArray program = sleeper.toUtf8() + ' ' + pid_file.toUtf8();
    QByteArray start;
    switch (escape) {
    case t_escape::in_the_group:
        start = program + " &";
        break;
    case t_escape::setsid:
        start = "setsid " + program + " &";
        break;
    case t_escape::double_fork:
        // The outer shell gets the sleeper as $0 and the pid file as $1, starts it in the
        // background and ends at once, leaving the sleeper without its parent.
        start = "sh -c '\"$0\" \"$1\" &' " + program;
        break;
    case t_escape::own_group:
        // perl moves itself into a new process group and then execs the sleeper, which keeps that
        // group.
        start = "perl -e 'setpgrp(0, 0); exec @ARGV' " + program + " &";
        break;
    }
    // Polls every 50 ms until the pid file is not empty, so the lines that follow run only once
    // the id is there.
    return start + "\nwhile [ ! -s " + pid_file.toUtf8() + " ]; do sleep 0.05; done\n";
}

namespace {

qint64 ticks_per_second()
{
    return ::sysconf(_SC_CLK_TCK);
}

qint64 ticks_since_boot(qint64 less_ms = 0)
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    // For example 12.5 s since the boot, less 500 ms, at 100 ticks a second gives 12000 * 100 /
    // 1000 = 1200 ticks.
    const qint64 ms = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - less_ms;
    return ms * ticks_per_second() / 1000;
}

// The state and the start (clock ticks since the boot) of the process that has the id now;
// false when none has.
bool read_stat(int pid, char &state, qint64 &start_ticks)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // "pid (name) state parent ..." with the start the 22nd field
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20 || fields.at(0).isEmpty())
        return false;
    state = fields.at(0).at(0);
    start_ticks = fields.at(19).toLongLong();
    return true;
}

} // namespace

t_seen_process seen_process(int pid)
{
    // A tick later than now, since the clocks are read at different times.
    return t_seen_process{pid, ticks_since_boot() + 1};
}

t_seen_process written_pid(const QString &pid_file)
{
    QFile file(pid_file);
    if (!file.open(QIODevice::ReadOnly))
        return t_seen_process{};
    const int pid = file.readAll().trimmed().toInt();
    // The process started no later than the file was written, so the clock is set back by the
    // file's age.
    const qint64 age_ms = QFileInfo(file).lastModified().msecsTo(QDateTime::currentDateTime());
    return t_seen_process{pid, ticks_since_boot(age_ms) + 1};
}

bool still_alive(const t_seen_process &process, int wait_ms)
{
    const QDeadlineTimer deadline(wait_ms);
    for (;;) {
        char state = 0;
        qint64 start_ticks = 0;
        // No id, no /proc entry, or a start after the process was seen means it is another process
        // or none.
        if (process.pid <= 0 || !read_stat(process.pid, state, start_ticks) || start_ticks > process.seen_ticks)
            return false;
        // A zombie counts as ended; a live process yields true once the deadline has passed, so
        // with wait_ms 0 there is exactly one check.
        if (state == 'Z' || deadline.hasExpired())
            return state != 'Z';
        QThread::msleep(20);
    }
}

void kill_if_alive(const t_seen_process &process)
{
    // The descriptor holds on to the process that had the id when it was opened: still the one
    // seen when it is alive afterwards.
    const int descriptor = process.pid > 0 ? int(::syscall(SYS_pidfd_open, process.pid, 0)) : -1;
    if (descriptor < 0)
        return;
    // Checked only after the descriptor is open, so a process that passes the check is the one the
    // signal reaches.
    if (still_alive(process, 0))
        ::syscall(SYS_pidfd_send_signal, descriptor, SIGKILL, nullptr, 0);
    ::close(descriptor);
}

QString mode_unavailable(const t_mode_case &mode)
{
    // The guard keeps the mode's setting in place while the test run starts.
    const t_mode_guard guard(mode);
    t_contained_process run;
    run.process().setStandardInputFile(QProcess::nullDevice());
    if (!run.start(QStringLiteral("true"), QStringList()) || !run.wait_for_end(60000))
        return QStringLiteral("a run does not start here: %1").arg(run.error_text());
    const QString wanted = mode.namespace_allowed ? QStringLiteral("pid-namespace") : QStringLiteral("subreaper");
    // An empty containment text is shown as "process group" in the message.
    if (run.containment() == wanted)
        return QString();
    return QStringLiteral("runs are contained as \"%1\" here, not as \"%2\"")
        .arg(run.containment().isEmpty() ? QStringLiteral("process group") : run.containment(), wanted);
}

void PrintTo(const t_mode_case &mode, std::ostream *out)
{
    *out << mode.name;
}

std::string mode_test_name(const ::testing::TestParamInfo<t_mode_case> &info)
{
    return info.param.id;
}

t_mode_guard::t_mode_guard(const t_mode_case &mode)
{
    // The variable is set only for the mode without a namespace; the destructor removes it either
    // way.
    if (!mode.namespace_allowed)
        qputenv(t_contained_process::no_namespace_variable, "1");
}

t_mode_guard::~t_mode_guard()
{
    qunsetenv(t_contained_process::no_namespace_variable);
}

t_missing_reaper::t_missing_reaper()
{
    // A path where no reaper exists, so runs started meanwhile find none.
    t_contained_process::use_reaper(QStringLiteral("/nonexistent/quorbix_reaper"));
}

t_missing_reaper::~t_missing_reaper()
{
    t_contained_process::use_reaper(QString());
}
