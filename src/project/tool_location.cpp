/*
 * Finds a programmer tool and prepares the folder it runs in. locate_tool prefers an executable
 * file in the programmer's folder over one on PATH. When the avrdude found is not the folder's
 * own, link_system_tool_configuration gives a folder lacking avrdude.conf a symbolic link to the
 * first readable configuration beside that avrdude or in the system's folders.
 * set_programmer_working_folder then starts the process in that folder, so file names without a
 * folder resolve there.
 */
#include "tool_location.h"

#include "piped_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QLatin1String avrdude_name("avrdude");
const QLatin1String avrdude_configuration("avrdude.conf");

// Where avrdude looks for the configuration it was built with: beside itself, in the "etc" of
// its installation, then the system's folders.
QString system_avrdude_configuration(const QFileInfo &program)
{
    // The candidates are tried in order and the first readable regular file wins; its canonical
    // path lets the link point at the file itself rather than through further links.
    const QDir folder = program.absoluteDir();
    const QString candidates[] = {folder.filePath(avrdude_configuration),
                                  folder.filePath(QStringLiteral("../etc/") + avrdude_configuration),
                                  QStringLiteral("/etc/") + avrdude_configuration,
                                  QStringLiteral("/usr/local/etc/") + avrdude_configuration};
    for (const QString &candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isReadable())
            return file.canonicalFilePath();
    }
    return QString();
}

} // namespace

QString locate_tool(const QString &executable, const QString &programmer_folder)
{
    if (!programmer_folder.isEmpty()) {
        // The file must be a regular executable file; otherwise, or with no folder given,
        // QStandardPaths::findExecutable searches PATH and gives an empty string when nothing is
        // found.
        const QFileInfo beside(QDir(programmer_folder), executable);
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(executable);
}

QString tool_not_found_text(const QString &executable, const QString &programmer_folder)
{
    return QStringLiteral("The upload tool \"%1\" is neither in \"%2\" nor on the PATH.").arg(executable, programmer_folder);
}

void link_system_tool_configuration(const QString &program, const QString &programmer_folder)
{
    const QFileInfo tool(program);
    // The folders are compared canonically, so an avrdude reached through a link or a ".." path
    // still counts as the folder's own.
    if (tool.fileName() != avrdude_name || programmer_folder.isEmpty()
        || tool.canonicalPath() == QFileInfo(programmer_folder).canonicalFilePath())
        return;
    const QFileInfo wanted(QDir(programmer_folder), avrdude_configuration);
    // exists() follows links, so a link whose target went away counts as missing and is replaced
    // below.
    if (wanted.exists())
        return;
    const QString system = system_avrdude_configuration(tool);
    if (system.isEmpty() || !QDir().mkpath(programmer_folder))
        return;
    if (wanted.isSymLink()) // a link to a configuration that went away
        QFile::remove(wanted.filePath());
    // A failed link is not reported.
    QFile::link(system, wanted.filePath());
}

void set_programmer_working_folder(TPipedProcess &process, const QString &programmer_folder)
{
    if (!programmer_folder.isEmpty())
        QDir().mkpath(programmer_folder);
    process.set_working_directory(programmer_folder);
}
