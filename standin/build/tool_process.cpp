#include "tool_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

t_process_outcome run_tool(const QString &program, const QStringList &arguments, const QString &folder,
                           int time_limit_ms)
{
    t_process_outcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    // Its own process group, so that the end of the run also ends what the compiler driver
    // started. The tool dies with the server: this thread waits for it, so the thread's end is
    // the server's. A server that died before the request took effect left it to another one.
    const pid_t server = ::getpid();
    process.setChildProcessModifier([server] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != server)
            ::_exit(127);
    });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return outcome;
    outcome.started = true;
    const qint64 group = process.processId();

    if (!process.waitForFinished(time_limit_ms) && process.state() != QProcess::NotRunning) {
        outcome.timed_out = true;
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
    }
    // Whatever the tool left behind in its group ends with the run.
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL);
    outcome.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.std_out = process.readAllStandardOutput();
    outcome.std_error = process.readAllStandardError();
    return outcome;
}

QString find_tool(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return QString();
    if (!folder.isEmpty()) {
        const QFileInfo info(QDir(folder).filePath(name));
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    if (name.contains(QLatin1Char('/')))
        return QString();
    return QStandardPaths::findExecutable(name);
}

QStringList output_lines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
