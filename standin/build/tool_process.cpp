/*
 * Runs external tools without a shell and turns their output into lines. run_tool sets up a
 * t_contained_process with the working folder, an empty input and the C locale, waits up to the
 * limit, terminates on overrun, and collects the exit status and both output streams. find_tool
 * resolves a program path, and output_lines splits captured bytes.
 */
#include "tool_process.h"

#include "tables/contained_process.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

t_process_outcome run_tool(const QString &program, const QStringList &arguments, const QString &folder,
                           int time_limit_ms)
{
    t_process_outcome outcome;
    t_contained_process run;
    QProcess &process = run.process();
    process.setWorkingDirectory(folder);
    // Input comes from the null device, so a tool that reads input gets end of file at once
    // instead of waiting until the limit.
    process.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C keeps the tools' messages and number formats in the C locale, whatever the server's
    // own locale is.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    // The tool dies with the server: this thread waits for it, so the thread's end is the
    // server's.
    if (!run.start(program, arguments))
        return outcome;
    if (!run.wait_for_end(time_limit_ms)) {
        outcome.timed_out = true;
        run.terminate();
    }
    outcome.started = run.program_started();
    // A crash or kill gives -1, so succeeded() is false even when the signal would map to 0.
    outcome.exit_code = run.exited_normally() ? run.exit_code() : -1;
    // Both streams are read only after the run has ended or been terminated.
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
        // With a folder, only that folder is looked in, and the entry must be an executable file;
        // the search path is not used.
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    // Without a folder, a name containing "/" is refused rather than resolved against the current
    // directory.
    if (name.contains(QLatin1Char('/')))
        return QString();
    return QStandardPaths::findExecutable(name);
}

QStringList output_lines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // "\r\n" is replaced first so it becomes one line end, not two; a lone "\r" is then replaced
    // too.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only one final line end is dropped: "a\n\n" gives "a" and "".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}
