#include "database_keeper.h"

#include "database_write_back.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace standin {
namespace {

constexpr int busy_timeout_ms = 30000;
// How long the keeper waits idle before it looks at the files again, and at least between two
// tries to make the copy of the database it keeps.
constexpr std::chrono::seconds watch_period{2};
// The log's length (in frames) at which a commit checkpoints it, as SQLite's own default does.
constexpr int checkpoint_frames = 1000;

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

// The test build's hook between a commit and the keeper's look at the files after it.
std::atomic<t_database_keeper::t_commit_hook> commit_hook{nullptr};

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
        if (!query.exec(QStringLiteral("PRAGMA user_version"))) {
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
        // Each commit tells the keeper how long the log has grown, for the copy to follow it;
        // this takes the place of SQLite's own checkpoints, which it makes as they were.
        sqlite3_wal_hook(m_handle, &t_database_keeper::on_commit, this);
        if (const QString unwatched = m_marks.take(m_handle, t_database_marks::t_own_change::nothing);
            !unwatched.isEmpty()) {
            error = QStringLiteral("Cannot watch the database %1: %2").arg(m_file_path, unwatched);
            return;
        }
        t_log_scan log;
        QString ignored;
        if (scan_write_ahead_log(m_file_path + QStringLiteral("-wal"), log, ignored))
            m_changes_in_log = log.transactions;
        keep_copy();
        opened = true;
    });
    return opened;
}

void t_database_keeper::set_commit_hook(t_commit_hook hook)
{
    commit_hook = hook;
}

int t_database_keeper::on_commit(void *keeper, sqlite3 *connection, const char *database, int log_frames)
{
    auto *self = static_cast<t_database_keeper *>(keeper);
    self->m_log_frames = log_frames;
    ++self->m_changes_in_log;
    if (log_frames >= checkpoint_frames) {
        int in_log = 0;
        int written = 0;
        sqlite3_wal_checkpoint_v2(connection, database, SQLITE_CHECKPOINT_PASSIVE, &in_log, &written);
        if (written > 0) {
            self->m_checkpointed = true;
            self->m_changes_in_log_exact = written >= in_log;
            if (written >= in_log)
                self->m_changes_in_log = 0;
        }
    }
    return SQLITE_OK;
}

bool t_database_keeper::keep_copy()
{
    if (m_mirror.is_kept())
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (m_copy_tried && now - *m_copy_tried < watch_period)
        return false;
    m_copy_tried = now;
    QString error;
    m_mirror.make(QFileInfo(m_file_path).absolutePath(), m_handle, m_log_frames, error);
    m_lacks_copy = !m_mirror.is_kept();
    if (m_mirror.is_kept()) {
        if (m_log && !m_copy_error.isEmpty())
            m_log(QStringLiteral("Keeps a copy of the database %1 again; changes are taken.").arg(m_file_path));
        m_copy_error.clear();
        return true;
    }
    if (m_log && error != m_copy_error)
        m_log(QStringLiteral("Cannot keep a copy of the database %1 beside it (%2); the server takes no change until it "
                             "can, and tries again every few seconds.")
                  .arg(m_file_path, error));
    m_copy_error = error;
    return false;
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
    error = refusal();
    return false;
}

QString t_database_keeper::refusal() const
{
    return m_loss + QStringLiteral("; no change is taken until the server is restarted");
}

bool t_database_keeper::begin_here(QString &error)
{
    if (!m_handle) {
        error = QStringLiteral("the database %1 is not open").arg(m_file_path);
        return false;
    }
    if (!check_files(error))
        return false;
    if (!keep_copy()) {
        error = QStringLiteral("the server cannot keep a copy of the database %1 (%2), so it takes no change until it "
                               "can")
                    .arg(m_file_path, m_copy_error);
        return false;
    }
    m_in_transaction = exec("BEGIN IMMEDIATE", error);
    return m_in_transaction;
}

bool t_database_keeper::commit_here(const t_work &work, QString &error)
{
    using t_own_change = t_database_marks::t_own_change;
    m_in_transaction = false;
    QString reason;
    if (!work(m_db, error) || !(reason = m_marks.loss(m_handle, t_own_change::log_header)).isEmpty()
        || !exec("COMMIT", error)) {
        QString ignored;
        exec("ROLLBACK", ignored);
        if (reason.isEmpty())
            return false;
        // The copy holds every change before this one, and this one is refused.
        notice_loss(reason);
        error = refusal();
        return false;
    }
    if (const t_commit_hook hook = commit_hook)
        hook(m_file_path);
    const bool checkpointed = std::exchange(m_checkpointed, false);
    QString copy_error;
    // A commit that wrote no page leaves the log as it was.
    const bool followed = m_log_frames < 0 || m_mirror.follow(m_handle, m_log_frames, copy_error);
    // The change is acknowledged only once the files it went into are found in place: a loss
    // that landed while it was committed is noticed here, whatever its moment.
    reason = m_marks.take(m_handle, checkpointed ? t_own_change::checkpointed : t_own_change::log_header);
    if (!reason.isEmpty()) {
        // What is written back is what the server holds, this change with it: acknowledged
        // once that is on disk, refused otherwise.
        notice_loss(reason);
        if (m_written_back)
            return true;
        error = refusal();
        return false;
    }
    if (!followed) {
        // The change is stored in files that are in place; the copy is made anew before the
        // next one is taken.
        m_copy_error = copy_error;
        m_copy_tried.reset();
        if (m_log)
            m_log(QStringLiteral("Cannot keep the copy of the database %1 up to date (%2); the server makes it anew "
                                 "before it takes the next change.")
                      .arg(m_file_path, copy_error));
    }
    return true;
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
    t_written_back written;
    QString beside_error;
    if (write_back_database(m_mirror, m_handle, m_file_path, written, beside_error)) {
        written_back(written.identity, written.size,
                     QStringLiteral("Wrote back what the server holds of the database to %1%2")
                         .arg(m_file_path, written.kept.isEmpty()
                                               ? QString()
                                               : QStringLiteral(" (what was found there is kept as %1)")
                                                     .arg(written.kept.join(QStringLiteral(" and ")))));
        return true;
    }
    QString in_place_error;
    if (checkpoint_in_place(written, in_place_error)) {
        written_back(written.identity, written.size,
                     QStringLiteral("Wrote what the server holds of the database into the database file %1 itself, "
                                    "as no new file can be written beside it (%2)")
                         .arg(m_file_path, beside_error));
        return true;
    }
    const QString error =
        QStringLiteral("%1, and it cannot be written into the database file itself: %2").arg(beside_error, in_place_error);
    if (m_log && error != m_write_back_error)
        m_log(QStringLiteral("Cannot write back what the server holds of the database %1: %2. It takes no change and "
                             "tries again every few seconds while it runs.")
                  .arg(m_file_path, error));
    m_write_back_error = error;
    return false;
}

void t_database_keeper::written_back(const t_file_identity &identity, qint64 size, const QString &how)
{
    m_written_back = true;
    m_written = identity;
    m_written_size = size;
    m_write_back_error.clear();
    if (m_log)
        m_log(how + QStringLiteral("; a restart serves every change it acknowledged."));
}

bool t_database_keeper::checkpoint_in_place(t_written_back &written_back, QString &error)
{
    // The log the keeper has open goes into the database file it has open; a restart then
    // finds all of it there, as long as that file is the one at the path and no log with
    // changes of its own stands beside it.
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
    // The only good database is written only where all of it has room: what the file grows by
    // is reserved first, or nothing is written.
    QString reason;
    const int database = descriptor_of(m_handle, open_database_file(m_handle), reason);
    const qint64 size = database_size(m_handle);
    if (database < 0 || size <= 0 || ::fallocate(database, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        error = QStringLiteral("no room for the %1 bytes it grows to can be reserved (%2)")
                    .arg(size)
                    .arg(database >= 0 ? QString::fromLocal8Bit(std::strerror(errno)) : reason);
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
    struct stat status{};
    ::fstat(database, &status);
    written_back.identity = t_file_identity{status.st_dev, status.st_ino};
    written_back.size = status.st_size;
    m_changes_in_log = 0;
    m_changes_in_log_exact = true;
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
            error = QStringLiteral("Cannot write back what the server holds of the database %1 before it ends: %2. %3")
                        .arg(m_file_path, m_write_back_error, what_is_lost());
    });
    return settled;
}

QString t_database_keeper::what_is_lost() const
{
    const QString database_lost = m_marks.loss(m_handle);
    if (!database_lost.isEmpty() && !m_marks.database_in_place(m_handle))
        return QStringLiteral("Every change it acknowledged is lost: %1, and nothing on disk holds them.")
            .arg(database_lost);
    return QStringLiteral("The database file %1 holds every change up to the last time the server wrote its log into "
                          "it; the %2%3 changes acknowledged after that, which only the lost write-ahead log held, are "
                          "lost.")
        .arg(m_file_path, m_changes_in_log_exact ? QString() : QStringLiteral("at most "))
        .arg(m_changes_in_log);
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
    if (check_files(ignored))
        keep_copy();
}

} // namespace standin
