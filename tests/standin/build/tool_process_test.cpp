// A build tool's run on the stand-in: nothing the tool started outlives it.
#include "standin/build/tool_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

namespace {

bool is_alive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

// The kill lands, and the orphan is reaped, a moment after the run.
bool ends_soon(pid_t pid)
{
    QElapsedTimer waited;
    waited.start();
    while (is_alive(pid) && waited.elapsed() < 5000)
        QThread::msleep(20);
    return !is_alive(pid);
}

} // namespace

TEST(ToolProcess, WhatAToolLeftBehindEndsWithItsRunWhateverTheEnd)
{
    struct Case
    {
        const char *what;
        const char *script; // prints the process id of what it leaves behind
        int time_limit_ms;
        bool timed_out;
    };
    const Case cases[] = {
        {"a normal end", "sleep 300 & echo $!", 20000, false},
        {"a failure", "sleep 300 & echo $!; exit 3", 20000, false},
        {"a time-out", "sleep 300 & echo $!; sleep 300", 1000, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        const QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(test.script)};
        const t_process_outcome outcome =
            run_tool(QStringLiteral("/bin/sh"), arguments, QDir::tempPath(), test.time_limit_ms);
        ASSERT_TRUE(outcome.started);
        EXPECT_EQ(outcome.timed_out, test.timed_out);
        bool ok = false;
        const pid_t left = pid_t(QString::fromUtf8(outcome.std_out).trimmed().toInt(&ok));
        ASSERT_TRUE(ok && left > 0) << outcome.std_out.toStdString();
        EXPECT_TRUE(ends_soon(left));
    }
}
