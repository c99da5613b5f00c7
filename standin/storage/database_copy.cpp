/*
 * Makes a consistent, private copy of the server's database that the caller gets only as an open
 * descriptor. copy_database asks make_copy_file for a uniquely named file in the folder and closes
 * it. copy_into reopens that file through SQLite, copies every page with copy_pages and checks the
 * result with quick_check. The copy is then opened read-only, and its name and any SQLite side
 * files are unlinked, so the descriptor is the only way left to reach it. remove_copies_left
 * clears files with the same prefix that a killed server left behind.
 */
#include "database_copy.h"

#include "private_files.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace {

const char copy_prefix[] = "standin.sqlite.copy-";

QString sqlite_error(sqlite3 *connection)
{
    return QString::fromUtf8(sqlite3_errmsg(connection));
}

// Copies `source` into the new database file `path`, checked whole; false with the reason.
bool copy_into(sqlite3 *source, const QByteArray &path, QString &error)
{
    sqlite3 *target = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so only the file mkostemp made is used;
    // SQLITE_OPEN_NOFOLLOW makes the open fail when the path is a symbolic link.
    int result = sqlite3_open_v2(path.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // The file is thrown away when anything fails: no journal, no syncing.
    if (result == SQLITE_OK)
        result = sqlite3_exec(target, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK)
        result = copy_pages(target, source);
    // The verdict is SQLite's error text unless the copy reached SQLITE_DONE. The text comes from
    // the target when a handle was made, else from the source. Only a finished copy is
    // quick-checked.
    const QString verdict = result != SQLITE_DONE ? sqlite_error(target ? target : source) : quick_check(target);
    sqlite3_close(target);
    if (verdict == QStringLiteral("ok"))
        return true;
    if (result != SQLITE_DONE)
        error = QStringLiteral("Cannot copy the database to %1: %2").arg(QFile::decodeName(path), verdict);
    else
        error = QStringLiteral("The copy of the database does not check out: %1").arg(verdict);
    return false;
}

} // namespace

int copy_pages(sqlite3 *target, sqlite3 *source)
{
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup)
        return sqlite3_errcode(target);
    int result = sqlite3_backup_step(backup, -1);
    // A failure to finish replaces only a successful step; an error from the step itself is kept
    // as it is.
    if (sqlite3_backup_finish(backup) != SQLITE_OK && result == SQLITE_DONE)
        result = sqlite3_errcode(target);
    return result;
}

int make_copy_file(const QString &folder, QByteArray &path)
{
    // mkostemp replaces the six X's. The fixed prefix is what remove_copies_left matches on.
    path = QFile::encodeName(folder) + '/' + copy_prefix + "XXXXXX";
    const int made = ::mkostemp(path.data(), O_CLOEXEC);
    if (made >= 0)
        ::fchmod(made, private_file_mode);
    return made;
}

QString quick_check(sqlite3 *connection)
{
    sqlite3_stmt *check = nullptr;
    QString verdict;
    if (sqlite3_prepare_v2(connection, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK
        && sqlite3_step(check) == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    else
        verdict = sqlite_error(connection);
    sqlite3_finalize(check);
    return verdict;
}

int copy_database(sqlite3 *source, const QString &folder, QString &error)
{
    QByteArray path;
    const int made = make_copy_file(folder, path);
    if (made < 0) {
        error = QStringLiteral("Cannot make a file for the copy in %1: %2")
                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    ::close(made);
    int copy = -1;
    if (copy_into(source, path, error)) {
        copy = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (copy < 0)
            error = QStringLiteral("Cannot read the copy of the database: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Unlinking drops only the name: the open descriptor keeps the data readable until it is
    // closed. The side files are removed in case SQLite made any for the copy.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink((path + suffix).constData());
    return copy;
}

void remove_copies_left(const QString &folder)
{
    // Read by prefix, not through QDir's name filters: those compile a regular expression on
    // the calling thread, and in the in-process server (a library the IDE unloads) that left the
    // leak checker of the sanitizer builds crashing at the process's exit.
    DIR *entries = ::opendir(QFile::encodeName(folder).constData());
    if (!entries)
        return;
    const int descriptor = ::dirfd(entries);
    for (const dirent *entry = ::readdir(entries); entry; entry = ::readdir(entries)) {
        struct stat status{};
        // AT_SYMLINK_NOFOLLOW checks the entry itself, so a link with the prefix is removed rather
        // than followed. Directories are skipped because unlinkat with flag 0 does not remove
        // them.
        if (std::strncmp(entry->d_name, copy_prefix, sizeof copy_prefix - 1) == 0
            && ::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode))
            ::unlinkat(descriptor, entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace standin
