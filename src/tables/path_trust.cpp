/*
 * Decides whether anyone besides the effective user and root can alter a path, by reading its
 * owner and mode bits with stat. others_who_change judges one entry; untrusted_folder_above
 * applies it to each folder from the parent up to the root and stops at the first refusal.
 * user_name and group_name turn ids into readable names for these messages.
 */
#include "path_trust.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString user_name(uid_t id)
{
    passwd entry = {};
    passwd *found = nullptr;
    // getpwuid_r fails, or leaves found null, when the entry is missing or its strings exceed
    // these 4096 bytes; either way only the number is shown.
    std::array<char, 4096> strings{};
    return ::getpwuid_r(id, &entry, strings.data(), strings.size(), &found) == 0 && found
               ? QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(id)
               : QString::number(id);
}

QString group_name(gid_t id)
{
    group entry = {};
    group *found = nullptr;
    std::array<char, 4096> strings{};
    return ::getgrgid_r(id, &entry, strings.data(), strings.size(), &found) == 0 && found
               ? QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(found->gr_name)).arg(id)
               : QString::number(id);
}

QString others_who_change(const QString &path)
{
    struct stat entry = {};
    if (::stat(QFile::encodeName(path).constData(), &entry) != 0)
        return QStringLiteral("cannot be checked: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // An id counts as ours when it is the process's effective one or 0, root.
    const auto ours = [](uint id, uint own) { return id == own || id == 0; };
    if (!ours(entry.st_uid, ::geteuid()))
        return QStringLiteral("belongs to the user %1, not to you or root").arg(user_name(entry.st_uid));
    // A sticky folder passes before the write bits are looked at, so /tmp with mode 1777 and owner
    // root gives empty.
    if (S_ISDIR(entry.st_mode) && (entry.st_mode & S_ISVTX) != 0)
        return QString();
    // The mode prints as four octal digits: a world-writable folder without the sticky bit shows
    // 0777.
    if ((entry.st_mode & S_IWOTH) != 0)
        return QStringLiteral("may be changed by everybody: mode %1").arg(entry.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if ((entry.st_mode & S_IWGRP) != 0 && !ours(entry.st_gid, ::getegid()))
        return QStringLiteral("may be changed by the group %1: mode %2")
            .arg(group_name(entry.st_gid))
            .arg(entry.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

QString untrusted_folder_above(const QString &path)
{
    // The root is checked once, and the loop ends right after it.
    for (QString folder = QFileInfo(path).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        const QString refusal = others_who_change(folder);
        if (!refusal.isEmpty())
            return QStringLiteral("the folder %1 above %2 %3").arg(folder, path, refusal);
        if (folder == QLatin1String("/"))
            return QString();
    }
}
