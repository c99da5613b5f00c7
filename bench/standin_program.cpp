#include "standin_program.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

#include <sys/prctl.h>

namespace {

constexpr int start_limit_ms = 300000; // a server on a large database takes a while to check it
constexpr int stop_limit_ms = 120000;

} // namespace

QProcessEnvironment standin_environment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These are removed so the child never takes its data folder or password from the benchmark's
    // own environment.
    for (const char *name : {"NUVEL_STANDIN_PASSWORD", "NUVEL_LIBRARY_DATA", "XDG_DATA_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    return environment;
}

void end_with_parent(QProcess &process)
{
    // Runs in the child before exec: the kernel sends it SIGKILL once its parent dies, so an
    // aborted benchmark leaves no server running.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

double resident_mb_of(std::int64_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

t_standin_program::t_standin_program(QString executable, QString data_folder)
    : m_executable(std::move(executable))
    , m_data_folder(std::move(data_folder))
{}

t_standin_program::~t_standin_program()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(stop_limit_ms);
    }
}

bool t_standin_program::start(QString &error)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(standin_environment(QFileInfo(m_data_folder).absolutePath()));
    // Its log goes to a file beside the data folder: a pipe nobody reads would stop it once full.
    m_process->setStandardErrorFile(log_path(), QIODevice::Append);
    end_with_parent(*m_process);
    m_port = 0;
    m_started_at = std::chrono::steady_clock::now();
    m_process->start(m_executable,
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_data_folder});
    QByteArray line;
    if (m_process->waitForStarted(start_limit_ms)) {
        // Stops at the first newline, or when nothing more arrives within the limit or the child
        // has ended; only that first line is parsed.
        while (!line.contains('\n') && m_process->waitForReadyRead(start_limit_ms))
            line += m_process->readAllStandardOutput();
    }
    line = line.left(line.indexOf('\n'));
    if (line.contains(" listening on tcp "))
        m_port = static_cast<std::uint16_t>(line.mid(line.lastIndexOf(':') + 1).trimmed().toUInt());
    if (m_port != 0)
        return true;
    m_process->kill();
    m_process->waitForFinished(stop_limit_ms);
    error = QStringLiteral("%1 did not start on %2: %3%4")
                .arg(m_executable, m_data_folder, QString::fromLocal8Bit(line), log_tail());
    return false;
}

bool t_standin_program::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return false;
    ::kill(static_cast<pid_t>(m_process->processId()), SIGTERM);
    if (!m_process->waitForFinished(stop_limit_ms)) {
        m_process->kill();
        m_process->waitForFinished(stop_limit_ms);
        return false;
    }
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

QString t_standin_program::log_path() const
{
    return m_data_folder + QStringLiteral(".log");
}

QString t_standin_program::log_tail() const
{
    QFile log(log_path());
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)).trimmed() : QString();
}

std::int64_t t_standin_program::pid() const
{
    return m_process ? m_process->processId() : 0;
}

double t_standin_program::resident_mb() const
{
    return resident_mb_of(pid());
}
