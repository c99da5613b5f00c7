#include "data_folder_trust.h"

#include "tables/path_trust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace standin {
namespace {

constexpr mode_t written_by_others = S_IWGRP | S_IWOTH;

QString octal(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

QString other_owner(const QString &data_folder, const struct stat &status)
{
    return QStringLiteral("The data folder \"%1\" belongs to the user %2 (mode %3), not to the user %4 the server runs "
                          "as. A server keeps its data only in a folder of its own user: run it as the folder's "
                          "owner where the folder is theirs, or choose another data folder.")
        .arg(data_folder, user_name(status.st_uid), octal(status.st_mode), user_name(::geteuid()));
}

// The first folder above `path` (without links) through which someone else than root and
// `user` could have put the folder at `path` there, and why; empty when there is none. In a
// folder others may write, sticky or not, whoever comes first owns a name: only what root made
// there is certainly nobody else's.
QString folder_others_fill(const QString &path, uid_t user)
{
    struct stat below{};
    QString folder = path;
    for (;;) {
        struct stat status{};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
            return QStringLiteral("the folder %1 cannot be checked: %2")
                .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        if (folder != path && status.st_uid != 0 && status.st_uid != user)
            return QStringLiteral("the folder %1 above it belongs to the user %2").arg(folder, user_name(status.st_uid));
        const bool others_write = (status.st_mode & written_by_others) != 0;
        if (folder != path && others_write && ((status.st_mode & S_ISVTX) == 0 || below.st_uid != 0))
            return QStringLiteral("the folder %1 above it may be written by other users (mode %2)")
                .arg(folder, octal(status.st_mode));
        if (folder == QLatin1String("/"))
            return QString();
        below = status;
        folder = QFileInfo(folder).absolutePath();
    }
}

// Where `path` leads: its path without links, or its absolute path when it leads nowhere.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

QString data_folder_refusal(const QString &data_folder)
{
    const QString path = QDir::cleanPath(QDir().absoluteFilePath(data_folder));
    // A folder still to be made is judged by the place it would be made in.
    QString found = path;
    struct stat status{};
    while (::stat(QFile::encodeName(found).constData(), &status) != 0) {
        if (errno != ENOENT || found == QLatin1String("/"))
            return QStringLiteral("Cannot look at the data folder \"%1\": %2")
                .arg(data_folder, QString::fromLocal8Bit(std::strerror(errno)));
        found = QFileInfo(found).absolutePath();
    }
    if (found == path && status.st_uid != ::geteuid())
        return other_owner(data_folder, status);
    // The data folder, or the first folder to be made on the way to it: what lies above it is
    // what others could change.
    const QString place = found == path ? resolved(path)
                                        : QDir(resolved(found)).filePath(
                                              QDir(found).relativeFilePath(path).section(QLatin1Char('/'), 0, 0));
    const QString above = untrusted_folder_above(place);
    if (above.isEmpty())
        return QString();
    return QStringLiteral("The data folder \"%1\" lies where another user can put a folder of their own in its "
                          "place: %2. Make that folder its owner's alone to change (or sticky, as /tmp is), or "
                          "choose another data folder.")
        .arg(data_folder, above);
}

QString held_folder_refusal(const QString &data_folder, const struct stat &status)
{
    if (status.st_uid != ::geteuid())
        return other_owner(data_folder, status);
    if ((status.st_mode & written_by_others) == 0)
        return QString();
    return QStringLiteral("The data folder \"%1\" may be changed by other users (mode %2). A server keeps its data "
                          "only in a folder no other user may change: make it its owner's alone (chmod 700).")
        .arg(data_folder, octal(status.st_mode));
}

QString backup_source_refusal(const QString &data_folder, const struct stat &status)
{
    const uid_t user = ::geteuid();
    if (status.st_uid != user && user != 0)
        return QStringLiteral("The data folder \"%1\" belongs to the user %2, not to you (%3): a backup takes a copy "
                              "only from a server of your own user.")
            .arg(data_folder, user_name(status.st_uid), user_name(user));
    if ((status.st_mode & written_by_others) != 0)
        return QStringLiteral("The data folder \"%1\" may be changed by other users (mode %2): no server runs on such "
                              "a folder, and whatever answers there may be anyone's. No copy is taken from it.")
            .arg(data_folder, octal(status.st_mode));
    if (status.st_uid == user)
        return QString();
    const QString above = folder_others_fill(resolved(data_folder), status.st_uid);
    if (above.isEmpty())
        return QString();
    return QStringLiteral("The data folder \"%1\" belongs to the user %2, but %3: whoever may write there could "
                          "have made the folder. Root takes a copy from another user's server only where nobody but "
                          "root and that user can make the data folder.")
        .arg(data_folder, user_name(status.st_uid), above);
}

} // namespace standin
