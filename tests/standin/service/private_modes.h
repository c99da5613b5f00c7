#pragma once

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Every folder and file below `data_folder` (and the folder itself) whose mode is not its
// user's alone: 0700 for folders, 0600 for the rest; each named with its mode.
inline QStringList entries_not_private(const QString &data_folder)
{
    QStringList open;
    const auto look = [&](const QString &path) {
        struct stat status{};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISLNK(status.st_mode))
            return;
        const mode_t wanted = S_ISDIR(status.st_mode) ? 0700 : 0600;
        if ((status.st_mode & 07777) != wanted)
            open.append(QStringLiteral("%1 %2").arg(path).arg(uint(status.st_mode & 07777), 4, 8, QLatin1Char('0')));
    };
    look(data_folder);
    QDirIterator it(data_folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        look(it.next());
    return open;
}
