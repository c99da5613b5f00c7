/*
 * Keeps the paths used by build steps inside a project's work folder. Names are normalised and
 * refused when they are absolute, carry a drive or climb with "..". first_link then tests each
 * step from the work folder downward for a symbolic link. check_build_folder also scans the whole
 * tree below the folder for links. remove_build_products deletes a build folder only when no link
 * lies on the way to it, removing a link itself rather than following it. project_relative puts
 * "./" before names that start with "-".
 */
#include "source_path.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

QString link_refusal(const QString &relative)
{
    return QStringLiteral("\"%1\" is reached through a symbolic link, which this server does not follow").arg(relative);
}

// The first part of `relative` below the work folder that is a symbolic link; empty when none.
QString first_link(const QString &work_folder, const QString &relative)
{
    QString walked;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked = walked.isEmpty() ? part : walked + QLatin1Char('/') + part;
        // Tests every prefix: for "a/b/c" it checks "a", then "a/b", then "a/b/c", so the file or
        // folder itself counts as well. The test looks at the entry itself, not at what it points
        // to.
        if (QFileInfo(QDir(work_folder).filePath(walked)).isSymLink())
            return walked;
    }
    return QString();
}

// The path of a folder relative to the work folder; false when it lies outside.
bool relative_inside(const QString &work_folder, const QString &folder, QString &relative)
{
    // Computed on text alone after cleanPath, without resolving links; that is why first_link runs
    // afterwards. With work folder "/w", "build/../out" gives "out", "/etc" gives "../etc", and
    // "/w" itself gives ".".
    relative = QDir(work_folder).relativeFilePath(QDir::cleanPath(QDir(work_folder).absoluteFilePath(folder)));
    // An absolute result means the folder has no relative path from the work folder, such as one
    // on another root.
    return relative != QLatin1String("..") && !relative.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(relative);
}

} // namespace

bool resolve_project_file(const QString &work_folder, const QString &name, QString &path, QString &relative,
                          QString &error)
{
    QString clean = name;
    // Backslashes count as separators, so "src\main.c" becomes "src/main.c".
    clean.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A second character ":" marks a drive, as in "C:x", which is refused.
    const bool has_drive = clean.size() >= 2 && clean.at(1) == QLatin1Char(':');
    // A whitespace-only name and a name containing a NUL character are refused.
    if (clean.trimmed().isEmpty() || clean.startsWith(QLatin1Char('/')) || has_drive || clean.contains(QChar(0))) {
        error = QStringLiteral("\"%1\" is not a file name of the project").arg(name);
        return false;
    }
    // ".." is looked for before cleaning, so even "src/../main.c", which would stay inside, is
    // refused.
    for (const QString &part : clean.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            error = QStringLiteral("\"%1\" is not a file name of the project").arg(name);
            return false;
        }
    }
    // cleanPath drops "." parts and doubled separators: "./src//main.c" becomes "src/main.c".
    relative = QDir::cleanPath(clean);
    if (!first_link(work_folder, relative).isEmpty()) {
        error = link_refusal(relative);
        return false;
    }
    path = QDir::cleanPath(QDir(work_folder).absoluteFilePath(relative));
    return true;
}

bool check_build_folder(const QString &work_folder, const QString &folder, QString &error)
{
    QString relative;
    if (!relative_inside(work_folder, folder, relative)) {
        error = QStringLiteral("The build folder lies outside the project");
        return false;
    }
    const QString link = first_link(work_folder, relative);
    if (!link.isEmpty()) {
        error = link_refusal(link);
        return false;
    }
    // Lists hidden and system entries too. Without FollowSymlinks, the iterator does not descend
    // into a linked folder; the link itself is still reported.
    QDirIterator inside(QDir(work_folder).filePath(relative), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    while (inside.hasNext()) {
        inside.next();
        if (inside.fileInfo().isSymLink()) {
            // The error names the first link found, relative to the work folder.
            error = link_refusal(QDir(work_folder).relativeFilePath(inside.filePath()));
            return false;
        }
    }
    return true;
}

bool remove_build_products(const QString &work_folder, const QString &folder, QString &error)
{
    QString relative;
    // "." is refused, so the work folder itself is never removed as a build folder.
    if (!relative_inside(work_folder, folder, relative) || relative == QLatin1String(".")) {
        error = QStringLiteral("The build folder lies outside the project");
        return false;
    }
    const QString link = first_link(work_folder, relative);
    const QString path = QDir(work_folder).filePath(relative);
    // Equal only when every part before the last is a plain folder and the last part is itself a
    // link.
    if (link == relative) {
        // The folder itself is a link: only the link goes.
        if (QFile::remove(path))
            return true;
    } else if (!link.isEmpty()) {
        error = link_refusal(link);
        return false;
    } else if (QDir(path).removeRecursively()) {
        // Links inside are removed as links; their targets stay.
        return true;
    }
    // Reached when removing the link or the tree fails.
    error = QStringLiteral("The old build products cannot be removed");
    return false;
}

QString project_relative(const QString &work_folder, const QString &path)
{
    // For example, "-o.c" comes back as "./-o.c".
    const QString relative = QDir(work_folder).relativeFilePath(path);
    return relative.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + relative : relative;
}
