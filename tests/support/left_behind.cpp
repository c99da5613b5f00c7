#include "left_behind.h"

#include "fake_tool.h"

#include "tables/contained_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

QString write_left_behind_sleeper(const QString &folder)
{
    return write_tool_script(folder, QStringLiteral("left_behind"),
                             read_own_pid + "\necho $pid > \"$1\"\nexec sleep 300");
}

QByteArray start_left_behind(const QString &sleeper, t_escape escape, const QString &pid_file)
{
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
        start = "sh -c '\"$0\" \"$1\" &' " + program;
        break;
    case t_escape::own_group:
        start = "perl -e 'setpgrp(0, 0); exec @ARGV' " + program + " &";
        break;
    }
    return start + "\nwhile [ ! -s " + pid_file.toUtf8() + " ]; do sleep 0.05; done\n";
}

int written_pid(const QString &pid_file)
{
    QFile file(pid_file);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

bool still_alive(int pid, int wait_ms)
{
    const QDeadlineTimer deadline(wait_ms);
    for (;;) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const bool zombie = text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
        if (zombie || deadline.hasExpired())
            return !zombie;
        QThread::msleep(20);
    }
}

void kill_if_alive(int pid)
{
    if (pid > 0 && still_alive(pid, 0))
        ::kill(pid, SIGKILL);
}

t_mode_guard::t_mode_guard(const t_mode_case &mode)
{
    if (!mode.namespace_allowed)
        qputenv(t_contained_process::no_namespace_variable, "1");
}

t_mode_guard::~t_mode_guard()
{
    qunsetenv(t_contained_process::no_namespace_variable);
}

t_missing_reaper::t_missing_reaper()
{
    t_contained_process::use_reaper(QStringLiteral("/nonexistent/quorbix_reaper"));
}

t_missing_reaper::~t_missing_reaper()
{
    t_contained_process::use_reaper(QString());
}
