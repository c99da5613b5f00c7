#include "database_write_back.h"

#include "database_copy.h"
#include "database_mirror.h"
#include "private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace {

QString system_reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString sqlite_error(sqlite3 *connection)
{
    return QString::fromUtf8(sqlite3_errmsg(connection));
}

bool sync_folder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    return synced;
}

// The name SQLite opens a file beside the database by: SQLite follows no link, so the file is
// named by its folder's present name rather than through the server's own name of the folder
// (data_folder_lock.h).
QString name_for_sqlite(const QString &path)
{
    const QFileInfo file(path);
    const QString present_folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return present_folder.isEmpty() ? path : present_folder + QLatin1Char('/') + file.fileName();
}

// Whether the file at `path` is a whole database on its own: a SQLite file holding every page
// its header counts, each checking out, read as it is (no log beside it is looked at or made).
bool is_whole_database(const QString &path, QString &verdict)
{
    if (QFileInfo(path).size() == 0) {
        verdict = QStringLiteral("it is empty");
        return false;
    }
    if (!check_database_file(path, verdict))
        return false;
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(name_for_sqlite(path), "/") + "?immutable=1";
    sqlite3 *database = nullptr;
    verdict = sqlite3_open_v2(uri.constData(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK
                  ? quick_check(database)
                  : sqlite_error(database);
    sqlite3_close(database);
    return verdict == QStringLiteral("ok");
}

// Copies every page `source` holds into the empty database file at `path`; false with the
// reason. The file is thrown away when anything fails: no journal, and the caller syncs it.
bool copy_pages_into(sqlite3 *source, const QString &path, QString &error)
{
    sqlite3 *target = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(name_for_sqlite(path)).constData(), &target,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_exec(target, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK)
        result = copy_pages(target, source);
    if (result != SQLITE_DONE)
        error = sqlite_error(target ? target : source);
    sqlite3_close(target);
    return result == SQLITE_DONE;
}

// Copies what the keeper holds into the new file `path`: the copy it keeps or, when it keeps
// none, what `source` holds through its own pages (which its open files still give after they
// were removed or replaced). The file's room is reserved before anything is written into it
// (where the file system reserves room), and it is synced. Its descriptor, or -1 with the
// reason and nothing left at `path`.
int copy_into_new_file(const t_database_mirror &mirror, sqlite3 *source, const QString &path, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    const int target = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, private_file_mode);
    if (target < 0) {
        error = QStringLiteral("cannot make %1: %2").arg(path, system_reason());
        return -1;
    }
    ::fchmod(target, private_file_mode);
    const qint64 size = mirror.is_kept() ? mirror.size() : database_size(source);
    QString reason;
    bool written = ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, size) == 0 || errno == EOPNOTSUPP;
    if (!written)
        reason = QStringLiteral("no room for its %1 bytes: %2").arg(size).arg(system_reason());
    else if (mirror.is_kept())
        written = mirror.write_to(target, reason);
    else if (!copy_pages_into(source, path, reason))
        written = false;
    else if (::fsync(target) != 0) {
        written = false;
        reason = system_reason();
    }
    if (written)
        return target;
    ::close(target);
    for (const QByteArray &made : {name, name + "-journal"})
        ::unlink(made.constData());
    error = QStringLiteral("cannot write %1: %2").arg(path, reason);
    return -1;
}

// Keeps whatever stands at `path` and beside it as its log under other names (listed in
// `kept`), made its user's alone; false with the reason.
bool keep_aside(const QString &path, QStringList &kept, QString &error)
{
    for (const QString &found : {path, path + QStringLiteral("-wal")}) {
        if (!QFileInfo::exists(found) && !QFileInfo(found).isSymLink())
            continue;
        const QString aside = damaged_file_name(found);
        if (!QFile::rename(found, aside)) {
            error = QStringLiteral("cannot set %1 aside as %2").arg(found, aside);
            return false;
        }
        make_private(aside);
        kept.append(aside);
    }
    return true;
}

// Puts the new file `writing` in the place of `path`; false with the reason.
bool put_in_place(const QString &writing, const QString &path, QString &error)
{
    if (::rename(QFile::encodeName(writing).constData(), QFile::encodeName(path).constData()) == 0
        && sync_folder(QFileInfo(path).absolutePath()))
        return true;
    error = QStringLiteral("cannot put %1 in place of %2: %3").arg(writing, path, system_reason());
    return false;
}

} // namespace

QString write_back_name(const QString &path)
{
    return path + QStringLiteral(".writing");
}

bool write_back_database(t_database_mirror &mirror, sqlite3 *source, const QString &path, t_written_back &written,
                         QString &error)
{
    const QString writing = write_back_name(path);
    for (const QString &leftover : {writing, writing + QStringLiteral("-journal")})
        QFile::remove(leftover);
    QString naming_error;
    const int named = mirror.can_be_named() ? mirror.name_as(writing, naming_error) : -1;
    const int descriptor = named >= 0 ? named : copy_into_new_file(mirror, source, writing, error);
    if (descriptor < 0) {
        if (!naming_error.isEmpty())
            error = naming_error + QStringLiteral("; ") + error;
        return false;
    }
    const auto finish = [&](bool done) {
        if (done && named >= 0)
            mirror.give_up();
        else if (named < 0)
            ::close(descriptor);
        return done;
    };
    QString verdict;
    written.kept.clear();
    if (!is_whole_database(writing, verdict) || !keep_aside(path, written.kept, verdict)) {
        // Nothing half-made stays behind; a copy kept without a name stays the keeper's own.
        ::unlink(QFile::encodeName(writing).constData());
        error = QStringLiteral("the copy written to %1 cannot be put in place: %2").arg(writing, verdict);
        return finish(false);
    }
    // Past here the database's path may be empty: the whole new file stays, for a start
    // after the server is stopped.
    if (!put_in_place(writing, path, error))
        return finish(false);
    struct stat status{};
    ::fstat(descriptor, &status);
    written.identity = t_file_identity{status.st_dev, status.st_ino};
    written.size = status.st_size;
    return finish(true);
}

bool take_up_unfinished_write_back(const QString &path, const std::function<void(const QString &)> &log,
                                   QString &error)
{
    const QString writing = write_back_name(path);
    struct stat status{};
    if (::lstat(QFile::encodeName(writing).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return true;
    QString verdict;
    if (!is_whole_database(writing, verdict)) {
        error = QStringLiteral("The data folder holds %1, the copy of the database a server was writing back when it "
                               "ended, after the files of its database were lost, and the copy is not whole (%2); %3 "
                               "is what that server found at the database's path then. Move %1 away to start on %3 as "
                               "it is.")
                    .arg(writing, verdict, path);
        return false;
    }
    QStringList kept;
    if (!keep_aside(path, kept, error) || !put_in_place(writing, path, error)) {
        error = QStringLiteral("Cannot take up the database %1 a server wrote back before it ended: %2").arg(writing, error);
        return false;
    }
    if (log)
        log(QStringLiteral("The data folder held %1, a whole copy of the database written back by a server that ended "
                           "before it put the copy in place; it is now the database %2%3.")
                .arg(writing, path,
                     kept.isEmpty() ? QString()
                                    : QStringLiteral(" (what stood there is kept as %1)").arg(kept.join(QStringLiteral(" and ")))));
    return true;
}

} // namespace standin
