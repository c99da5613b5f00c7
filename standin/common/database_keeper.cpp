#include "database_keeper.h"

#include "private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace standin {
namespace {

constexpr int busy_timeout_ms = 30000;
// How long the keeper waits idle before it looks at the files again.
constexpr std::chrono::seconds watch_period{2};
// A page cache no database of the server fills (in KiB): every page once read or written
// stays in memory.
constexpr qint64 whole_file_cache_kib = qint64(1) << 30;

QString sql_error(const QSqlError &error)
{
    return error.text().trimmed();
}

QString sqlite_error(sqlite3 *connection)
{
    return QString::fromUtf8(sqlite3_errmsg(connection));
}

QString database_uri(const QString &file_path)
{
    return QStringLiteral("file:")
           + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(file_path).absoluteFilePath(), "/"))
           + QStringLiteral("?vfs=unix-excl");
}

bool sync_folder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    return synced;
}

// Copies the database `source` holds, through its own pages, into a new file; false with the
// reason when it cannot be written or does not check out whole.
bool copy_into_file(sqlite3 *source, const QString &target_path, QString &error)
{
    sqlite3 *target = nullptr;
    if (!make_private_file(target_path, error))
        return false;
    int result = sqlite3_open_v2(QFile::encodeName(target_path).constData(), &target,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
        result = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(target);
        if (backup)
            sqlite3_backup_finish(backup);
    }
    if (result != SQLITE_DONE) {
        error = QStringLiteral("cannot write %1: %2").arg(target_path, sqlite_error(target));
        sqlite3_close(target);
        return false;
    }
    sqlite3_stmt *check = nullptr;
    QString verdict;
    if (sqlite3_prepare_v2(target, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK
        && sqlite3_step(check) == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    sqlite3_finalize(check);
    sqlite3_close(target);
    if (verdict == QStringLiteral("ok"))
        return true;
    error = QStringLiteral("the copy written to %1 does not check out: %2").arg(target_path, verdict);
    return false;
}

// Writes what `source` holds to a new file at `path`: first beside it, then, with whatever
// was found at the path and its log's kept under another name, in its place. `kept` names
// what was set aside.
bool write_back_database(sqlite3 *source, const QString &path, QStringList &kept, QString &error)
{
    const QString writing = path + QStringLiteral(".writing");
    for (const QString &leftover : {writing, writing + QStringLiteral("-journal")})
        QFile::remove(leftover);
    // SQLite follows no link to the new file, so it is named by the folder's present name
    // rather than through the server's own name of it (data_folder_lock.h).
    const QString present_folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (!copy_into_file(source,
                        present_folder.isEmpty() ? writing
                                                 : present_folder + QLatin1Char('/') + QFileInfo(writing).fileName(),
                        error))
        return false;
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
    if (::rename(QFile::encodeName(writing).constData(), QFile::encodeName(path).constData()) != 0
        || !sync_folder(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot put %1 in place of %2").arg(writing, path);
        return false;
    }
    return true;
}

} // namespace

bool open_database_connection(QSqlDatabase &db, const QString &file_path, QString &error)
{
    db.setDatabaseName(database_uri(file_path));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busy_timeout_ms));
    if (!db.open()) {
        error = QStringLiteral("Cannot open the database %1: %2").arg(file_path, sql_error(db.lastError()));
        return false;
    }
    QSqlQuery query(db);
    // WAL lets readers go on while one member's change is written; NORMAL synchronising keeps
    // every committed change through a crash of the server (a power cut may lose the last
    // ones, never the file's consistency).
    for (const char *pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON",
                               "PRAGMA busy_timeout = 30000"}) {
        if (!query.exec(QString::fromLatin1(pragma))) {
            error = QStringLiteral("Cannot set up the database %1: %2").arg(file_path, sql_error(query.lastError()));
            db.close();
            return false;
        }
    }
    return true;
}

t_database_keeper::t_database_keeper(QString file_path, QString connection_name, t_log log)
    : m_file_path(std::move(file_path))
    , m_connection_name(std::move(connection_name))
    , m_log(std::move(log))
    , m_marks(m_file_path)
    , m_thread(watch_period, [this] { watch(); })
{}

t_database_keeper::~t_database_keeper()
{
    m_thread.run([this] {
        if (m_lost && !m_written_back)
            write_back();
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        m_handle = nullptr;
        QSqlDatabase::removeDatabase(m_connection_name);
    });
}

bool t_database_keeper::open(QString &error)
{
    bool opened = false;
    m_thread.run([&] {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection_name);
        if (!open_database_connection(m_db, m_file_path, error))
            return;
        m_handle = *static_cast<sqlite3 *const *>(m_db.driver()->handle().constData());
        QSqlQuery query(m_db);
        // Every page stays in memory once read, and a transaction's changes stay there until
        // its commit.
        if (!query.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(whole_file_cache_kib))
            || !query.exec(QStringLiteral("PRAGMA cache_spill = OFF"))
            || !query.exec(QStringLiteral("PRAGMA user_version"))) {
            error = QStringLiteral("Cannot read the database %1: %2").arg(m_file_path, sql_error(query.lastError()));
            return;
        }
        query.finish();
        // SQLite opens a file it may not write, or one whose header asks for a newer writer,
        // for reading only; such a server would refuse every change.
        if (sqlite3_db_readonly(m_handle, "main") != 0) {
            error = QStringLiteral("The database %1 cannot be written by this server.").arg(m_file_path);
            return;
        }
        m_marks.take(m_handle);
        opened = true;
    });
    return opened;
}

bool t_database_keeper::read(const t_work &work, QString &error)
{
    bool done = false;
    m_thread.run([&] { done = work(m_db, error); });
    return done;
}

bool t_database_keeper::exec(const char *statement, QString &error)
{
    QSqlQuery query(m_db);
    if (query.exec(QString::fromLatin1(statement)))
        return true;
    error = sql_error(query.lastError());
    return false;
}

bool t_database_keeper::check_files(QString &error)
{
    if (!m_lost) {
        const QString reason = m_marks.loss(m_handle);
        if (!reason.isEmpty())
            notice_loss(reason);
    } else if (!m_written_back) {
        write_back();
    }
    if (!m_lost)
        return true;
    error = m_loss + QStringLiteral("; no change is taken until the server is restarted");
    return false;
}

bool t_database_keeper::begin_here(QString &error)
{
    if (!m_handle) {
        error = QStringLiteral("the database %1 is not open").arg(m_file_path);
        return false;
    }
    m_in_transaction = check_files(error) && exec("BEGIN IMMEDIATE", error);
    return m_in_transaction;
}

bool t_database_keeper::commit_here(const t_work &work, QString &error)
{
    if (!work(m_db, error)) {
        QString ignored;
        exec("ROLLBACK", ignored);
        m_in_transaction = false;
        return false;
    }
    const QString reason = m_marks.loss(m_handle, true);
    // Rolling back would drop the pages this transaction changed from memory, and with the
    // files gone their last committed content may be nowhere else: the change is committed,
    // and acknowledged only once what the keeper holds is written back.
    bool committed = exec("COMMIT", error);
    if (!committed) {
        QString ignored;
        exec("ROLLBACK", ignored);
    }
    m_in_transaction = false;
    if (reason.isEmpty()) {
        if (committed)
            m_marks.take(m_handle);
        return committed;
    }
    notice_loss(reason);
    committed = committed && m_written_back;
    if (!committed)
        error = m_loss + QStringLiteral("; no change is taken until the server is restarted");
    return committed;
}

bool t_database_keeper::begin(QString &error)
{
    bool begun = false;
    m_thread.run([&] { begun = begin_here(error); });
    return begun;
}

bool t_database_keeper::commit(const t_work &work, QString &error)
{
    bool committed = false;
    m_thread.run([&] { committed = commit_here(work, error); });
    return committed;
}

bool t_database_keeper::write(const t_work &work, QString &error)
{
    bool written = false;
    m_thread.run([&] { written = begin_here(error) && commit_here(work, error); });
    return written;
}

void t_database_keeper::rollback()
{
    m_thread.run([&] {
        QString ignored;
        exec("ROLLBACK", ignored);
        m_in_transaction = false;
    });
}

bool t_database_keeper::copy(QByteArray &bytes, QString &error)
{
    bool copied = false;
    m_thread.run([&] {
        sqlite3_int64 size = 0;
        unsigned char *data = m_handle ? sqlite3_serialize(m_handle, "main", &size, 0) : nullptr;
        if (!data) {
            error = QStringLiteral("Cannot copy the database %1: %2")
                        .arg(m_file_path, m_handle ? sqlite_error(m_handle) : QStringLiteral("it is not open"));
            return;
        }
        bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
        sqlite3_free(data);
        copied = true;
    });
    return copied;
}

void t_database_keeper::notice_loss(const QString &reason)
{
    m_loss = reason;
    m_lost = true;
    // Closing the connection must not write the log into whatever file is left, nor remove a
    // log by its name.
    sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (m_log)
        m_log(QStringLiteral("Noticed that %1; the server takes no change from now on.").arg(reason));
    write_back();
}

bool t_database_keeper::write_back()
{
    QStringList kept;
    QString error;
    if (write_back_database(m_handle, m_file_path, kept, error)) {
        m_written_back = true;
        m_written = identity_of(m_file_path);
        m_written_size = QFileInfo(m_file_path).size();
        m_write_back_error.clear();
        if (m_log)
            m_log(QStringLiteral("Wrote back what the server holds of the database to %1%2; a restart serves every "
                                 "change it acknowledged.")
                      .arg(m_file_path,
                           kept.isEmpty() ? QString() : QStringLiteral(" (what was found there is kept as %1)")
                                                            .arg(kept.join(QStringLiteral(" and ")))));
        return true;
    }
    QString in_place_error;
    if (checkpoint_in_place(in_place_error)) {
        m_written_back = true;
        m_written = identity_of(m_file_path);
        m_written_size = QFileInfo(m_file_path).size();
        m_write_back_error.clear();
        if (m_log)
            m_log(QStringLiteral("Wrote what the server holds of the database into the database file %1 itself, as "
                                 "no new file can be written beside it (%2); a restart serves every change it "
                                 "acknowledged.")
                      .arg(m_file_path, error));
        return true;
    }
    error = QStringLiteral("%1, and it cannot be written into the database file itself: %2").arg(error, in_place_error);
    if (m_log && error != m_write_back_error)
        m_log(QStringLiteral("Cannot write back what the server holds of the database %1: %2. It takes no change and "
                             "tries again every few seconds while it runs.")
                  .arg(m_file_path, error));
    m_write_back_error = error;
    return false;
}

bool t_database_keeper::checkpoint_in_place(QString &error)
{
    // The log the keeper has open goes into the database file it has open; a restart then
    // finds all of it there, as long as that file is the one at the path and no log with
    // frames of its own stands beside it.
    if (!m_marks.database_in_place(m_handle)) {
        error = QStringLiteral("the file at its path is not the one the server has open, as it left it");
        return false;
    }
    if (!m_marks.log_whole_elsewhere(m_handle)) {
        error = QStringLiteral("the write-ahead log the server has open is not whole");
        return false;
    }
    if (has_log_frames(m_file_path)) {
        error = QStringLiteral("another write-ahead log stands beside it");
        return false;
    }
    int log_frames = 0;
    int written = 0;
    if (sqlite3_wal_checkpoint_v2(m_handle, "main", SQLITE_CHECKPOINT_PASSIVE, &log_frames, &written) != SQLITE_OK) {
        error = sqlite_error(m_handle);
        return false;
    }
    if (written < log_frames) {
        error = QStringLiteral("readers still hold part of the log");
        return false;
    }
    return true;
}

bool t_database_keeper::settle(QString &error)
{
    bool settled = false;
    m_thread.run([&] {
        if (!m_handle) {
            settled = true;
            return;
        }
        check_written_back();
        QString ignored;
        check_files(ignored);
        settled = !m_lost || m_written_back;
        if (!settled)
            error = QStringLiteral("Cannot write back what the server holds of the database %1 before it ends: %2. "
                                   "The changes it acknowledged that only the lost files held are lost.")
                        .arg(m_file_path, m_write_back_error);
    });
    return settled;
}

void t_database_keeper::check_written_back()
{
    // What was written back is watched in its turn: no server uses it until the restart.
    if (m_written_back && (identity_of(m_file_path) != m_written || QFileInfo(m_file_path).size() != m_written_size)) {
        m_written_back = false;
        if (m_log)
            m_log(QStringLiteral("The database written back to %1 was removed or changed; the server writes it back "
                                 "again.")
                      .arg(m_file_path));
    }
}

void t_database_keeper::watch()
{
    if (!m_handle || m_in_transaction)
        return;
    check_written_back();
    QString ignored;
    check_files(ignored);
}

} // namespace standin
