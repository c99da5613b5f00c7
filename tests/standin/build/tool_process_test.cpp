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

#include <gtest/gtest.h>

TEST(ToolProcess, WhatAToolLeftBehindEndsWithItsRunWhateverTheEnd)
{
    struct Case
    {
        const char *what;
        t_escape escape;
        const char *end;
        int time_limit_ms;
        bool timed_out;
    };
    // A time limit long enough for the tool to start what it leaves behind on a loaded machine.
    const Case cases[] = {
        {"a normal end", t_escape::in_the_group, "exit 0", 20000, false},
        {"a failure", t_escape::in_the_group, "exit 3", 20000, false},
        {"a time-out", t_escape::in_the_group, "sleep 300", 4000, true},
        {"a normal end, after a setsid", t_escape::setsid, "exit 0", 20000, false},
        {"a time-out, after a double fork", t_escape::double_fork, "sleep 300", 4000, true},
    };
    QTemporaryDir folder;
    const QString sleeper = write_left_behind_sleeper(folder.path());
    const QString pid_file = QDir(folder.path()).filePath(QStringLiteral("left_behind.pid"));
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        QFile::remove(pid_file);
        const QStringList arguments{QStringLiteral("-c"),
                                    QString::fromUtf8(start_left_behind(sleeper, test.escape, pid_file) + test.end)};
        const t_process_outcome outcome =
            run_tool(QStringLiteral("/bin/sh"), arguments, QDir::tempPath(), test.time_limit_ms);
        ASSERT_TRUE(outcome.started);
        EXPECT_EQ(outcome.timed_out, test.timed_out);
        const int left = written_pid(pid_file);
        ASSERT_GT(left, 0);
        EXPECT_FALSE(still_alive(left));
        kill_if_alive(left);
    }
}

TEST(ToolProcess, AKilledServerTakesEverythingItsToolsStartedAlong)
{
    // The runner runs a tool on a thread of its own, as a server runs a build step; the tool
    // starts a program each way of leaving and waits. The runner is killed as a crashing IDE
    // would be, with the server inside it.
    QTemporaryDir folder;
    const QString sleeper = write_left_behind_sleeper(folder.path());
    QStringList pid_files;
    QByteArray script;
    for (const t_escape_case &escape : escape_cases) {
        pid_files.append(QDir(folder.path()).filePath(QStringLiteral("left_behind_%1.pid").arg(pid_files.size())));
        script += start_left_behind(sleeper, escape.escape, pid_files.last());
    }
    const QString tool = write_tool_script(folder.path(), QStringLiteral("build_step"), script + "exec sleep 300");

    QProcess runner;
    runner.start(QStringLiteral(TOOL_PROCESS_RUNNER), {tool});
    ASSERT_TRUE(runner.waitForStarted());
    QList<int> pids;
    for (const QString &file : pid_files) {
        const QDeadlineTimer deadline(20000);
        while (written_pid(file) == 0 && !deadline.hasExpired())
            QThread::msleep(20);
        pids.append(written_pid(file));
        ASSERT_GT(pids.last(), 0) << file.toStdString();
    }

    ::kill(pid_t(runner.processId()), SIGKILL);
    ASSERT_TRUE(runner.waitForFinished());
    for (int i = 0; i < escape_case_count; ++i)
        EXPECT_FALSE(still_alive(pids.at(i))) << escape_cases[i].name << " outlived the killed server";
    for (const int pid : pids)
        kill_if_alive(pid);
}
