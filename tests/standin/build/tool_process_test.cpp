// A build tool's run on the stand-in: nothing the tool started outlives it, whatever it did to
// leave, however the run ends -- also when the server that runs it is killed.
#include "standin/build/tool_process.h"

#include "fake_tool.h"
#include "left_behind.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs the tool script to its end, or to its time-out once it has gone as far as writing the
// file `ready`: a time-out before that tests nothing, so a run that timed out too early is
// tried again with a longer limit, as a loaded machine needs.
t_process_outcome run_until_ready(const QByteArray &script, const QString &ready, bool times_out)
{
    const QStringList arguments{QStringLiteral("-c"), QString::fromUtf8(script)};
    // Named, so that the limits live as long as the loop that reads them.
    const std::vector<int> limits_ms = times_out ? std::vector<int>{2000, 8000, 30000, 120000} : std::vector<int>{120000};
    t_process_outcome outcome;
    for (const int limit_ms : limits_ms) {
        QFile::remove(ready);
        outcome = run_tool(QStringLiteral("/bin/sh"), arguments, QDir::tempPath(), limit_ms);
        if (written_pid(ready).pid > 0)
            break;
    }
    return outcome;
}

} // namespace

TEST(ToolProcess, WhatAToolLeftBehindEndsWithItsRunWhateverTheEnd)
{
    struct Case
    {
        const char *what;
        t_escape escape;
        const char *end;
        bool timed_out;
    };
    const Case cases[] = {
        {"a normal end", t_escape::in_the_group, "exit 0", false},
        {"a failure", t_escape::in_the_group, "exit 3", false},
        {"a time-out", t_escape::in_the_group, "sleep 300", true},
        {"a normal end, after a setsid", t_escape::setsid, "exit 0", false},
        {"a time-out, after a double fork", t_escape::double_fork, "sleep 300", true},
    };
    QTemporaryDir folder;
    const QString sleeper = write_left_behind_sleeper(folder.path());
    const QString pid_file = QDir(folder.path()).filePath(QStringLiteral("left_behind.pid"));
    for (const t_mode_case &mode : mode_cases) {
        SCOPED_TRACE(mode.name);
        const t_mode_guard guard(mode);
        for (const Case &test : cases) {
            SCOPED_TRACE(test.what);
            const t_process_outcome outcome =
                run_until_ready(start_left_behind(sleeper, test.escape, pid_file) + test.end, pid_file, test.timed_out);
            ASSERT_TRUE(outcome.started);
            EXPECT_EQ(outcome.timed_out, test.timed_out);
            const t_seen_process left = written_pid(pid_file);
            ASSERT_GT(left.pid, 0);
            EXPECT_FALSE(still_alive(left));
            kill_if_alive(left);
        }
    }
}

class ToolProcessInMode : public ::testing::TestWithParam<t_mode_case>
{};

INSTANTIATE_TEST_SUITE_P(Modes, ToolProcessInMode, ::testing::ValuesIn(mode_cases), mode_test_name);

TEST_P(ToolProcessInMode, AToolThatKillsOrStopsItsReaperLeavesNothingBehind)
{
    // The tool leaves a program behind after a setsid and one after a double fork, tells its
    // own id, and then kills or stops its parent -- the reaper's process that supervises it,
    // unless that is the first of a PID namespace, which no signal from inside reaches -- and
    // waits to be stopped by the time-out.
    const QString unavailable = mode_unavailable(GetParam());
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    const t_mode_guard guard(GetParam());
    QTemporaryDir folder;
    const QString sleeper = write_left_behind_sleeper(folder.path());
    const QString tool_file = QDir(folder.path()).filePath(QStringLiteral("tool.pid"));
    for (const char *signal_name : {"KILL", "STOP"}) {
        SCOPED_TRACE(signal_name);
        QStringList pid_files;
        QByteArray script;
        for (const t_escape escape : {t_escape::setsid, t_escape::double_fork}) {
            pid_files.append(QDir(folder.path()).filePath(QStringLiteral("left_behind_%1.pid").arg(pid_files.size())));
            QFile::remove(pid_files.last());
            script += start_left_behind(sleeper, escape, pid_files.last());
        }
        script += read_own_pid + "\necho $pid > " + tool_file.toUtf8() + "\nkill -" + signal_name + " $PPID\nexec sleep 300";
        pid_files.append(tool_file);

        const t_process_outcome outcome = run_until_ready(script, tool_file, true);
        ASSERT_TRUE(outcome.started);
        EXPECT_EQ(outcome.exit_code, -1);
        for (const QString &file : pid_files) {
            const t_seen_process left = written_pid(file);
            ASSERT_GT(left.pid, 0) << file.toStdString();
            EXPECT_FALSE(still_alive(left)) << file.toStdString() << " outlived the run";
            kill_if_alive(left);
        }
    }
}

TEST(ToolProcess, AKilledServerTakesEverythingItsToolsStartedAlong)
{
    // The runner runs a tool on a thread of its own, as a server runs a build step; the tool
    // starts a program each way of leaving and waits. The runner is killed as a crashing IDE
    // would be, with the server inside it.
    QTemporaryDir folder;
    const QString sleeper = write_left_behind_sleeper(folder.path());
    for (const t_mode_case &mode : mode_cases) {
        SCOPED_TRACE(mode.name);
        const t_mode_guard guard(mode);
        QStringList pid_files;
        QByteArray script;
        for (const t_escape_case &escape : escape_cases) {
            pid_files.append(QDir(folder.path()).filePath(QStringLiteral("left_behind_%1.pid").arg(pid_files.size())));
            QFile::remove(pid_files.last());
            script += start_left_behind(sleeper, escape.escape, pid_files.last());
        }
        const QString tool = write_tool_script(folder.path(), QStringLiteral("build_step"), script + "exec sleep 300");

        QProcess runner;
        runner.start(QStringLiteral(TOOL_PROCESS_RUNNER), {tool});
        ASSERT_TRUE(runner.waitForStarted());
        QList<t_seen_process> pids;
        for (const QString &file : pid_files) {
            const QDeadlineTimer deadline(120000);
            while (written_pid(file).pid == 0 && !deadline.hasExpired())
                QThread::msleep(20);
            pids.append(written_pid(file));
            ASSERT_GT(pids.last().pid, 0) << file.toStdString();
        }

        ::kill(pid_t(runner.processId()), SIGKILL);
        ASSERT_TRUE(runner.waitForFinished());
        for (int i = 0; i < escape_case_count; ++i)
            EXPECT_FALSE(still_alive(pids.at(i))) << escape_cases[i].name << " outlived the killed server";
        for (const t_seen_process &pid : pids)
            kill_if_alive(pid);
    }
}
