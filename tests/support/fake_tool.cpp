/*
 * Writes /bin/sh scripts that stand in for tools, reads back the NUL-separated arguments a logging
 * script saved, and swaps PATH for the life of a guard.
 */
#include "fake_tool.h"

#include <QDir>
#include <QFile>

namespace {

// A text in single quotes for the shell.
QByteArray shell_quoted(const QString &text)
{
    QByteArray quoted = text.toUtf8();
    // Each quote becomes '\'' so the word stays one shell argument: it's gives 'it'\''s'.
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

} // namespace

QString write_tool_script(const QString &folder, const QString &name, const QByteArray &body)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString write_logging_tool(const QString &folder, const QString &name, const QString &log_file,
                           const QByteArray &then)
{
    // printf repeats its format for each argument, ending every one with NUL; > overwrites, so
    // only the latest run is kept.
    return write_tool_script(folder, name, "printf '%s\\0' \"$@\" > " + shell_quoted(log_file) + '\n' + then);
}

QStringList logged_arguments(const QString &log_file)
{
    QFile file(log_file);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList arguments;
    const QByteArray bytes = file.readAll();
    for (const QByteArray &argument : bytes.split('\0'))
        arguments.append(QString::fromUtf8(argument));
    // For an empty log, split gives one empty piece, so a run without arguments yields an empty
    // list.
    arguments.removeLast(); // after the last NUL
    return arguments;
}

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

t_path_guard::t_path_guard(const QString &folders)
    : m_old(qgetenv("PATH"))
{
    qputenv("PATH", folders.toLocal8Bit());
}

t_path_guard::~t_path_guard()
{
    qputenv("PATH", m_old);
}
