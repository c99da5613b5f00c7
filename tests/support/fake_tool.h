#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Fake programmer tools: small /bin/sh scripts written into a test's temporary folder.

// Writes the executable script `name` into `folder` (made when missing); returns its path.
QString write_tool_script(const QString &folder, const QString &name, const QByteArray &body);

// A tool that writes its arguments into `log_file`, each ended by a NUL byte, and then runs
// `then` (its output, its exit status).
QString write_logging_tool(const QString &folder, const QString &name, const QString &log_file,
                           const QByteArray &then = QByteArray());

// The arguments a logging tool was given; empty when it never ran.
QStringList logged_arguments(const QString &log_file);

// A file's bytes, "(none)" when it cannot be read.
QByteArray file_bytes(const QString &path);

// PATH holds only the given folders (separated by ":") while the object lives, so a test
// decides which tools can be found there.
class t_path_guard
{
public:
    explicit t_path_guard(const QString &folders);
    ~t_path_guard();
    t_path_guard(const t_path_guard &) = delete;
    t_path_guard &operator=(const t_path_guard &) = delete;

private:
    QByteArray m_old;
};
