/*
 * Joins two option sets, picks the folder where objects and outputs go, and gathers every tool
 * run's output lines in run order.
 */
#include "build_request.h"

#include <QDir>

void t_build_options::append(const t_build_options &other)
{
    file_options.append(other.file_options);
    defines.append(other.defines);
    compiler_includes.append(other.compiler_includes);
    link_includes.append(other.link_includes);
    link_options.append(other.link_options);
}

QString t_build_request::effective_build_folder() const
{
    if (!build_folder.isEmpty())
        return build_folder;
    // With no build folder set, a work folder "/p" and an empty board key, the result is
    // "/p/.build/default".
    const QString board = toolchain.board_key.isEmpty() ? QStringLiteral("default") : toolchain.board_key;
    return QDir(work_folder).filePath(QStringLiteral(".build/") + board);
}

QStringList t_build_result::std_out() const
{
    QStringList lines;
    for (const t_tool_run &run : runs)
        lines.append(run.std_out);
    return lines;
}

QStringList t_build_result::std_error() const
{
    QStringList lines;
    for (const t_tool_run &run : runs)
        lines.append(run.std_error);
    return lines;
}
