/*
 * Sets the modes of the server's own folders and files explicitly when each one is made, using
 * mkdir, openat, chmod and fchmod, so that the umask does not decide them. It also copies a file
 * into a new private file, and tightens a data folder that already exists. open_private_file is
 * the one opener shared by make_private_file and copy_to_private_file. tighten_data_folder walks
 * the folder with fts, strips group, other and special bits, and gathers counts and names in a
 * t_tightening whose line() becomes the start's log line.
 */
#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace {

// What other users (group and others) may do with a file or folder, and the special bits.
constexpr mode_t open_to_others = S_ISUID | S_ISGID | S_ISVTX | S_IRWXG | S_IRWXO;
// How many changed entries a tightening's log line names.
constexpr qsizetype named_entries = 6;

// Reads errno, so it must be called before any other call can change it.
QString system_reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Keeps only the permission and special bits and pads to four octal digits: st_mode 0100755 gives
// "0755".
QString octal(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// The private mode of what `status` describes.
mode_t private_mode_of(const struct stat &status)
{
    return S_ISDIR(status.st_mode) ? private_folder_mode : private_file_mode;
}

// What a tightening changed, and what it could not.
struct t_tightening
{
    qsizetype folders = 0;
    qsizetype files = 0;
    QStringList changed;
    QStringList failed;

    void tighten(const char *path, const QString &name, mode_t mode)
    {
        // Keeps the owner's bits as they were: 0755 becomes 0700 and 04644 becomes 0600.
        const mode_t tight = mode & ~open_to_others & 07777;
        if (::chmod(path, tight) != 0) {
            failed.append(QStringLiteral("%1 (%2: %3)").arg(name, octal(mode), system_reason()));
            return;
        }
        // Only successful changes are counted; a failed entry goes to `failed` and not to the
        // counts.
        ++(S_ISDIR(mode) ? folders : files);
        // Caps the names at six; line() adds ", ..." when more entries were changed than named,
        // e.g. 8 changed and 6 named.
        if (changed.size() < named_entries)
            changed.append(QStringLiteral("%1 was %2").arg(name, octal(mode)));
    }

    QString line(const QString &data_folder) const
    {
        // Nothing was open to others, so there is no log line at all.
        if (folders + files == 0 && failed.isEmpty())
            return {};
        QString text = QStringLiteral("The data folder %1 was open to other users; the server made it its own user's "
                                      "alone: %2 folders and %3 files lost what other users were allowed")
                           .arg(data_folder)
                           .arg(folders)
                           .arg(files);
        if (!changed.isEmpty())
            text += QStringLiteral(" (%1%2)")
                        .arg(changed.join(QStringLiteral(", ")),
                             folders + files > changed.size() ? QStringLiteral(", ...") : QString());
        if (!failed.isEmpty())
            text += QStringLiteral("; %1 could not be changed and are open still: %2")
                        .arg(failed.size())
                        .arg(failed.mid(0, named_entries).join(QStringLiteral(", ")));
        return text + QLatin1Char('.');
    }
};

} // namespace

bool make_private_folder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // mkdir's mode passes through the umask, so chmod afterwards sets exactly 0700. errno is left
    // from the failing call, which make_private_folders checks for EEXIST.
    return ::mkdir(name.constData(), private_folder_mode) == 0 && ::chmod(name.constData(), private_folder_mode) == 0;
}

bool make_private_folders(const QString &path, QString &error)
{
    const QString folder = QDir::cleanPath(QDir().absoluteFilePath(path));
    struct stat status{};
    QStringList missing;
    // Climbs until stat finds something or fails for a reason other than ENOENT, prepending each
    // path so the topmost missing folder is made first: for /a/b/c with only /a present, missing
    // is [/a/b, /a/b/c].
    for (QString above = folder; ::stat(QFile::encodeName(above).constData(), &status) != 0 && errno == ENOENT;
         above = QDir::cleanPath(above + QStringLiteral("/..")))
        missing.prepend(above);
    int failure = 0;
    for (const QString &next : std::as_const(missing)) {
        // EEXIST is tolerated because the stat below decides the outcome.
        if (!make_private_folder(next) && errno != EEXIST) {
            failure = errno;
            break;
        }
    }
    // Success means a folder stands at the end, whatever the loop did.
    const bool found = ::stat(QFile::encodeName(folder).constData(), &status) == 0;
    if (found && S_ISDIR(status.st_mode))
        return true;
    // The stat above may have overwritten errno, so the failing mkdir's reason is put back for
    // system_reason.
    if (failure != 0)
        errno = failure;
    error = QStringLiteral("Cannot make the folder \"%1\": %2")
                .arg(path, found ? QStringLiteral("a file of that name is in the way") : system_reason());
    return false;
}

bool make_private(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status{};
    // lstat is used because chmod would follow a link and change its target.
    return ::lstat(name.constData(), &status) == 0 && !S_ISLNK(status.st_mode)
           && ::chmod(name.constData(), private_mode_of(status)) == 0;
}

int open_private_file(int folder, const char *name, int flags)
{
    const int descriptor = ::openat(folder, name, flags | O_CLOEXEC, private_file_mode);
    struct stat status{};
    // Only a regular file opened with O_CREAT whose mode is not already 0600 is changed; the
    // fchmod result is not checked.
    if (descriptor >= 0 && (flags & O_CREAT) != 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
        && (status.st_mode & 07777) != private_file_mode)
        ::fchmod(descriptor, private_file_mode); // a file of another user's keeps its mode; the start's log names it
    return descriptor;
}

bool make_private_file(const QString &path, QString &error)
{
    const int descriptor = open_private_file(AT_FDCWD, QFile::encodeName(path).constData(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    // A file already at the path counts as success; with O_NOFOLLOW and O_EXCL it is not opened.
    if (errno == EEXIST)
        return true;
    error = QStringLiteral("Cannot make %1: %2").arg(path, system_reason());
    return false;
}

bool copy_to_private_file(const QString &from, const QString &to, QString &error)
{
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int target = source < 0 ? -1
                                  : open_private_file(AT_FDCWD, QFile::encodeName(to).constData(),
                                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    bool whole = target >= 0;
    char block[64 * 1024];
    // Stops at end of file (read returns 0) and retries on EINTR; a short write counts as a
    // failure.
    for (ssize_t got = 0; whole && (got = ::read(source, block, sizeof block)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        whole = got > 0 && ::write(target, block, size_t(got)) == got;
    }
    // The copy only counts as whole once it is on disk.
    whole = whole && ::fsync(target) == 0;
    if (!whole)
        error = QStringLiteral("Cannot copy %1 to %2: %3").arg(from, to, system_reason());
    if (target >= 0)
        ::close(target);
    if (source >= 0)
        ::close(source);
    // O_EXCL guarantees this call made `to`, so removing a partial copy touches nothing that was
    // there before.
    if (!whole && target >= 0)
        ::unlink(QFile::encodeName(to).constData());
    return whole;
}

QString tighten_data_folder(const QString &data_folder)
{
    QByteArray top = QFile::encodeName(QDir::cleanPath(data_folder));
    struct stat status{};
    if (::lstat(top.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return {};
    // Nothing below a folder other users cannot enter was theirs to reach: then only what lies
    // in it is looked at, not every member's document.
    const bool whole_tree = (status.st_mode & (S_IXGRP | S_IXOTH)) != 0;
    char *roots[] = {top.data(), nullptr};
    // FTS_PHYSICAL reports links without following them; FTS_NOCHDIR keeps fts_accpath usable from
    // the current folder.
    FTS *walk = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!walk)
        return QStringLiteral("Cannot look at the modes in the data folder %1: %2").arg(data_folder, system_reason());
    t_tightening tightening;
    for (FTSENT *entry = ::fts_read(walk); entry; entry = ::fts_read(walk)) {
        // Folders in postorder (FTS_DP) fall to the continue, so each folder is handled once, in
        // preorder; an unreadable folder (FTS_DNR) is still tightened.
        const bool folder = entry->fts_info == FTS_D || entry->fts_info == FTS_DNR;
        if (!folder && entry->fts_info != FTS_F)
            continue; // a folder left, a link, or what could not be looked at
        // A folder below the top is still tightened but is not entered.
        if (folder && !whole_tree && entry->fts_level > 0)
            ::fts_set(walk, entry, FTS_SKIP);
        const mode_t mode = entry->fts_statp->st_mode;
        if ((mode & open_to_others) == 0)
            continue;
        // Strips the top path and its slash: with top "/d", "/d/x/y" is named "x/y".
        const QString name = entry->fts_level == 0
                                 ? QStringLiteral("the folder itself")
                                 : QFile::decodeName(entry->fts_path + top.size() + 1);
        tightening.tighten(entry->fts_accpath, name, mode);
    }
    ::fts_close(walk);
    return tightening.line(data_folder);
}

} // namespace standin
