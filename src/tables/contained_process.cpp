#include "contained_process.h"
#include "path_trust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char reaper_name[] = "quorbix_reaper";
// How long a terminated program may take to end on SIGTERM before everything the run started
// gets SIGKILL. The reaper waits as long (terminate_grace_ms in reaper/supervisor.cpp): the two
// must agree.
constexpr int terminate_grace_ms = 2000;
// How long the reaper itself may take, beyond the grace time, to end what is left.
constexpr int reaper_end_ms = 5000;
// How long a check of the reaper may take.
constexpr int check_limit_ms = 10000;

// Why the file at `path` is no program that only the user or root can change -- the file
// itself or a folder above it up to the root, so that nobody else can put another program in
// its place --; empty when it is one.
QString untrusted_program(const QString &path)
{
    const QFileInfo file(QFileInfo(path).canonicalFilePath());
    if (!file.exists())
        return QStringLiteral("%1 does not exist").arg(path);
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("%1 is no executable file").arg(file.filePath());
    const QString file_refusal = others_who_change(file.filePath());
    if (!file_refusal.isEmpty())
        return QStringLiteral("%1 %2").arg(file.filePath(), file_refusal);
    return untrusted_folder_above(file.filePath());
}

QString executable_folder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

// The reaper beside the running executable, as it is installed; in a build tree also where
// the build put it, for the tests and benchmarks that run from their own folders. The first
// that only the user or root can change, else the first that is there, else none.
QString find_reaper()
{
    QStringList candidates{QDir(executable_folder()).filePath(QString::fromLatin1(reaper_name))};
#ifdef QUORBIX_REAPER_BUILD_FILE
    candidates.append(QStringLiteral(QUORBIX_REAPER_BUILD_FILE));
#endif
    for (const QString &candidate : candidates) {
        if (untrusted_program(candidate).isEmpty())
            return candidate;
    }
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

// What this process found out about a reaper: its file when it works here, else why not.
struct t_reaper_check
{
    QString file;
    QString notice;
};

t_reaper_check check_reaper(const QString &file)
{
    const auto refused = [](const QString &why) {
        return t_reaper_check{QString(),
                              QStringLiteral("Runs are not contained here (%1): what a tool or program starts "
                                             "outside its process group may outlive its run.")
                                  .arg(why)};
    };
    if (file.isEmpty()) {
        return refused(QStringLiteral("%1 is not beside the executable in %2")
                           .arg(QString::fromLatin1(reaper_name), executable_folder()));
    }
    const QString refusal = untrusted_program(file);
    if (!refusal.isEmpty())
        return refused(refusal);
    const QString program = QFileInfo(file).canonicalFilePath();
    QProcess check;
    check.setStandardInputFile(QProcess::nullDevice());
    check.start(program, {QStringLiteral("--check")}, QIODevice::ReadOnly);
    if (!check.waitForFinished(check_limit_ms)) {
        check.kill();
        check.waitForFinished();
        return refused(QStringLiteral("%1 does not run: %2").arg(file, check.errorString()));
    }
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        return refused(QStringLiteral("%1 cannot contain a run here: %2")
                           .arg(file, QString::fromLocal8Bit(check.readAllStandardOutput()).trimmed()));
    return t_reaper_check{program, QString()};
}

// The reaper the runs of this process use, checked at its first use; the threads of a server
// start runs too.
struct t_reaper_choice
{
    std::mutex mutex;
    QString chosen; // empty: the one found beside the executable
    std::optional<t_reaper_check> check;
    bool told = false;
};

t_reaper_choice &reaper_choice()
{
    static t_reaper_choice choice;
    return choice;
}

// Call with the choice's mutex held.
const t_reaper_check &checked_reaper(t_reaper_choice &choice)
{
    if (!choice.check)
        choice.check = check_reaper(choice.chosen.isEmpty() ? find_reaper() : choice.chosen);
    return *choice.check;
}

QString reaper_file()
{
    t_reaper_choice &choice = reaper_choice();
    const std::lock_guard lock(choice.mutex);
    return checked_reaper(choice).file;
}

} // namespace

t_contained_process::t_contained_process() = default;

t_contained_process::~t_contained_process()
{
    if (m_running)
        terminate();
}

QString t_contained_process::take_containment_notice()
{
    t_reaper_choice &choice = reaper_choice();
    const std::lock_guard lock(choice.mutex);
    const QString &notice = checked_reaper(choice).notice;
    if (notice.isEmpty() || choice.told)
        return QString();
    choice.told = true;
    return notice;
}

void t_contained_process::use_reaper(const QString &file)
{
    t_reaper_choice &choice = reaper_choice();
    const std::lock_guard lock(choice.mutex);
    choice.chosen = file;
    choice.check.reset();
    choice.told = false;
}

bool t_contained_process::start(const QString &program, const QStringList &arguments)
{
    m_error_text.clear();
    m_containment.clear();
    m_exited_normally = false;
    m_exit_code = -1;
    const QString reaper = reaper_file();
    m_contained = !reaper.isEmpty();
    t_fd report_write;
    if (m_contained && !open_child_pipe(m_report, report_write)) {
        m_error_text = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The child ends with the thread that starts it (the reaper on SIGTERM, to end what the
    // program started; a bare program at once). A parent that died before the request took
    // effect left the child to another one. The child may run on a small stack of its own:
    // only plain calls here.
    const pid_t parent = ::getpid();
    const int death_signal = m_contained ? SIGTERM : SIGKILL;
    const int out_fd = m_out_fd;
    const int err_fd = m_err_fd;
    const int report = m_contained ? report_write.get() : -1;
    m_process.setChildProcessModifier([parent, death_signal, out_fd, err_fd, report] {
        ::prctl(PR_SET_PDEATHSIG, death_signal);
        if (::getppid() != parent)
            ::_exit(127);
        ::setsid();
        if (out_fd >= 0)
            ::dup2(out_fd, STDOUT_FILENO);
        if (err_fd >= 0)
            ::dup2(err_fd, STDERR_FILENO);
        if (report >= 0)
            ::dup2(report, reaper_report_descriptor);
    });
    if (m_contained) {
        m_process.setProgram(reaper);
        m_process.setArguments(QStringList{QStringLiteral("--run"), program} + arguments);
    } else {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
    }
    m_process.start(QIODevice::ReadOnly);
    const bool started = m_process.waitForStarted(-1);
    report_write.reset();
    if (!started) {
        m_error_text = m_process.errorString();
        m_report.reset();
        return false;
    }
    m_pid = m_process.processId();
    m_running = true;
    return true;
}

bool t_contained_process::wait_for_end(int ms)
{
    if (!m_running)
        return true;
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ms))
        return false;
    conclude();
    return true;
}

void t_contained_process::terminate()
{
    if (!m_running)
        return;
    // Signals go only to a child not yet reaped, whose process id cannot be another's.
    const auto child_runs = [this] { return m_process.state() != QProcess::NotRunning; };
    if (m_contained) {
        // The reaper passes SIGTERM on and ends the rest itself after the grace time; one that
        // something stopped is continued to do so.
        if (child_runs()) {
            ::kill(pid_t(m_pid), SIGTERM);
            ::kill(pid_t(m_pid), SIGCONT);
        }
        if (child_runs() && !m_process.waitForFinished(terminate_grace_ms + reaper_end_ms) && child_runs())
            ::kill(pid_t(m_pid), SIGKILL);
    } else {
        ::kill(pid_t(-m_pid), SIGTERM);
        if (child_runs())
            m_process.waitForFinished(terminate_grace_ms);
        ::kill(pid_t(-m_pid), SIGKILL);
    }
    if (child_runs())
        m_process.waitForFinished(reaper_end_ms);
    conclude();
}

void t_contained_process::conclude()
{
    m_running = false;
    if (!m_contained) {
        // What the program left behind in its group ends with the run.
        ::kill(pid_t(-m_pid), SIGKILL);
        m_exited_normally = m_process.exitStatus() == QProcess::NormalExit;
        m_exit_code = m_exited_normally ? m_process.exitCode() : -1;
        return;
    }
    read_report();
}

void t_contained_process::read_report()
{
    QByteArray text;
    char block[256];
    ssize_t count = 0;
    while ((count = ::read(m_report.get(), block, sizeof block)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0)
            text.append(block, count);
    }
    m_report.reset();
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray word = line.left(blank);
        const QByteArray value = line.mid(blank + 1);
        if (word == "mode") {
            m_containment = QString::fromLatin1(value);
        } else if (word == "error") {
            m_error_text = QString::fromLocal8Bit(std::strerror(value.toInt()));
        } else if (word == "exit") {
            m_exited_normally = true;
            m_exit_code = value.toInt();
        }
    }
}
