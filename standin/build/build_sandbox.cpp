/*
 * Decides how build tools are started and wraps each call. for_server tries the sandbox program
 * once with a trial run of `true`. From that result and from where the server listens, it picks a
 * sandboxed, direct or refused t_build_sandbox and logs why. wrap turns each tool call into a
 * bubblewrap call that unshares namespaces and shows system folders and loader files read-only.
 * The project folder is writable, tool folders read-only, /tmp private and the environment
 * cleared. is_system_folder tells callers which folders the sandbox already shows.
 */
#include "build_sandbox.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// What a compiler needs of the system: its programs and libraries, and the loader's files.
const char *const system_folders[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};
// These files are bound with --ro-bind-try, so any that is missing on this system is skipped.
const char *const loader_files[] = {"/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/alternatives"};
// The limit applies separately to starting the trial run and to waiting for it to finish.
constexpr int trial_run_limit_ms = 10000;

QString canonical_folder(const QString &folder)
{
    // A path that cannot be resolved is kept as given; otherwise the real path is used both
    // outside and inside the sandbox.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
}

QStringList sandbox_arguments(const QString &work_folder, const QStringList &read_only_folders)
{
    // Unshares every namespace, ends the sandbox when the server process dies, and starts a new
    // session for the tool.
    QStringList arguments{QStringLiteral("--unshare-all"), QStringLiteral("--die-with-parent"),
                          QStringLiteral("--new-session")};
    for (const char *name : system_folders) {
        const QFileInfo folder{QString::fromLatin1(name)};
        // A system folder that is a symlink is recreated as the same symlink rather than bound.
        // Folders that do not exist are left out.
        if (folder.isSymLink())
            arguments << QStringLiteral("--symlink") << folder.symLinkTarget() << folder.filePath();
        else if (folder.isDir())
            arguments << QStringLiteral("--ro-bind") << folder.filePath() << folder.filePath();
    }
    for (const char *name : loader_files)
        arguments << QStringLiteral("--ro-bind-try") << QString::fromLatin1(name) << QString::fromLatin1(name);
    arguments << QStringLiteral("--dev") << QStringLiteral("/dev") << QStringLiteral("--proc") << QStringLiteral("/proc")
              << QStringLiteral("--tmpfs") << QStringLiteral("/tmp");
    const QString work = canonical_folder(work_folder);
    // The project folder is the only writable bind, and it sits at its canonical path, where
    // --chdir also points.
    arguments << QStringLiteral("--bind") << work << work;
    // After the project's folder, so a tool folder inside it stays read-only.
    for (const QString &folder : read_only_folders) {
        const QString visible = canonical_folder(folder);
        arguments << QStringLiteral("--ro-bind") << visible << visible;
    }
    // Only PATH (the server's, or "/usr/bin:/bin"), LC_ALL=C, and HOME and TMPDIR on the private
    // /tmp reach the tool.
    arguments << QStringLiteral("--chdir") << work << QStringLiteral("--clearenv") << QStringLiteral("--setenv")
              << QStringLiteral("PATH") << QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"))
              << QStringLiteral("--setenv") << QStringLiteral("LC_ALL") << QStringLiteral("C") << QStringLiteral("--setenv")
              << QStringLiteral("HOME") << QStringLiteral("/tmp") << QStringLiteral("--setenv") << QStringLiteral("TMPDIR")
              << QStringLiteral("/tmp");
    return arguments;
}

QString resolved_program(const QString &program)
{
    // A name with a slash must be an executable file at that path; a bare name is looked up on
    // PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

bool is_system_folder(const QString &folder)
{
    // Compares absolute paths by whole folder names: "/usr/local/bin" matches "/usr", "/usrx" does
    // not.
    const QString path = QFileInfo(folder).absoluteFilePath();
    for (const char *name : system_folders) {
        const QString system = QString::fromLatin1(name);
        if (path == system || path.startsWith(system + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool t_build_sandbox::can_start(const QString &program, QString &reason)
{
    const QString found = resolved_program(program);
    if (found.isEmpty()) {
        reason = QStringLiteral("%1 is not installed").arg(program);
        return false;
    }
    // Runs `true` through the sandbox in a temporary folder; this fails where the sandbox cannot
    // set itself up.
    QTemporaryDir work;
    const QString true_program = QStandardPaths::findExecutable(QStringLiteral("true"));
    if (!work.isValid() || true_program.isEmpty()) {
        reason = QStringLiteral("no folder or program to try %1 with").arg(program);
        return false;
    }
    QString started;
    QStringList arguments;
    sandboxed(found).wrap(true_program, {}, work.path(), {}, started, arguments);
    QProcess trial;
    trial.start(started, arguments, QIODevice::ReadOnly);
    // If either wait runs out, the process is killed and reaped before reporting.
    if (!trial.waitForStarted(trial_run_limit_ms) || !trial.waitForFinished(trial_run_limit_ms)) {
        trial.kill();
        trial.waitForFinished();
        reason = QStringLiteral("%1 could not be run").arg(found);
        return false;
    }
    // A crash or nonzero exit counts as failure, and the sandbox's trimmed error text is appended
    // to the reason.
    if (trial.exitStatus() != QProcess::NormalExit || trial.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(trial.readAllStandardError()).trimmed();
        reason = QStringLiteral("%1 cannot make its sandbox here%2").arg(found, said.isEmpty() ? QString() : QStringLiteral(": ") + said);
        return false;
    }
    return true;
}

t_build_sandbox t_build_sandbox::for_server(const QString &program, bool loopback_only, bool accept_risk,
                                            QString &log_line)
{
    log_line.clear();
    QString reason;
    // The resolved path is stored, so every later wrap starts that same program.
    if (can_start(program, reason))
        return sandboxed(resolved_program(program));
    // Fallback order: loopback only, then accepted risk, both running directly; otherwise builds
    // are refused. The member sees a general message, and the log line gives the details.
    if (loopback_only) {
        log_line = QStringLiteral("Builds run without a sandbox (%1); this server listens on loopback only.").arg(reason);
        return direct();
    }
    if (accept_risk) {
        log_line = QStringLiteral("Builds run without a sandbox (%1); the risk was accepted at start.").arg(reason);
        return direct();
    }
    log_line = QStringLiteral("Builds are refused: they cannot run in a sandbox (%1), and this server listens beyond "
                              "loopback. Install bubblewrap, or accept the risk with --accept-unsandboxed-builds.")
                   .arg(reason);
    return refused(QStringLiteral("This server cannot run builds safely; please ask its administrator."));
}

void t_build_sandbox::wrap(const QString &program, const QStringList &arguments, const QString &work_folder,
                           const QStringList &read_only_folders, QString &started_program,
                           QStringList &started_arguments) const
{
    // Direct and refused kinds start the tool unchanged. A refused sandbox is stopped earlier by
    // refused_by_sandbox in the build runner.
    if (m_kind != t_kind::sandboxed) {
        started_program = program;
        started_arguments = arguments;
        return;
    }
    started_program = m_value;
    started_arguments = sandbox_arguments(work_folder, read_only_folders);
    // "--" ends the sandbox's own options, so a program or argument starting with '-' reaches the
    // tool unchanged.
    started_arguments << QStringLiteral("--") << program << arguments;
}
