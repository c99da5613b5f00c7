/*
 * Turns a project's server paths into names relative to the project document's folder, and gives
 * that folder's prefix and a file's bare title. Paths split on either slash kind and drop empty
 * parts, so a leading "\" or a doubled separator does not change the comparison.
 */
#include "project_paths.h"

#include "project/source_display_name.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList path_parts(const QString &path)
{
    static const QRegularExpression separator(QStringLiteral("[\\\\/]"));
    return path.split(separator, Qt::SkipEmptyParts);
}

} // namespace

QString relative_project_path(const QString &project_file_path, const QString &server_path)
{
    QStringList base = path_parts(project_file_path);
    if (!base.isEmpty())
        base.removeLast(); // the project document itself
    const QStringList target = path_parts(server_path);
    qsizetype common = 0;
    // The target's last part, the file name itself, is never counted as a shared folder, so a file
    // in the project's own folder yields just its name. Example: project "a\b\p.project" and
    // server "a\c\x.c" give base [a,b] and common 1, so the result is "..\c\x.c".
    while (common < base.size() && common + 1 < target.size()
           && base.at(common).compare(target.at(common), Qt::CaseInsensitive) == 0)
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < base.size(); ++i)
        parts.append(QStringLiteral(".."));
    parts.append(target.mid(common));
    return parts.join(QLatin1Char('\\'));
}

QString project_folder_path(const QString &project_file_path)
{
    // With no "\" in the path, lastIndexOf gives -1 and left(0) returns an empty string.
    return project_file_path.left(project_file_path.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString file_title(const QString &path)
{
    const QString name = source_file_part(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name with no dot comes back whole; only the last dot splits, so "x.y.project" gives "x.y".
    return dot < 0 ? name : name.left(dot);
}
