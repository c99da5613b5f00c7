#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>

namespace standin {

class t_database_keeper;

// The stand-in server's SQLite database: members, groups, libraries, the catalogue and the
// data counter. Every change is written by one connection, the keeper (database_keeper.h),
// which keeps a copy of the database on disk and watches the file and its write-ahead log:
// when either is removed, replaced, truncated or written over while the server runs, the
// keeper takes no change any more (reading goes on) and writes what it holds back to the
// database's path, so that a restart serves every change the server acknowledged. Readers
// get connections of their own: QtSql connections belong to the thread that made them, so
// every thread gets its own, made on its first use and closed when the thread ends (or with
// this object). A writer that finds the database locked waits (busy time-out) rather than
// failing; the file is locked to this process while it is open. Every failure to store a
// change is logged with the database's reason.
class t_standin_database
{
public:
    using t_log = std::function<void(const QString &)>;
    using t_work = std::function<bool(QSqlDatabase &, QString &)>;

    explicit t_standin_database(QString file_path);
    ~t_standin_database();
    t_standin_database(const t_standin_database &) = delete;
    t_standin_database &operator=(const t_standin_database &) = delete;

    // Where failures to store a change, and what the database found of its files, are
    // reported; set before open().
    void set_log(t_log log) { m_log = std::move(log); }

    // Checks the file (database_files.h), opens the keeper and makes or brings the schema up
    // to the current version. False with the reason (naming the file) when the file cannot be
    // opened or written, is damaged or carries a schema version this server does not know.
    bool open(QString &error);

    const QString &file_path() const { return m_file_path; }

    // The file was found removed, replaced or damaged: no change is taken any more.
    bool is_lost() const;
    // The server cannot keep the copy of the database it writes back from (database_keeper.h):
    // no change is taken until it can.
    bool lacks_copy() const;

    // This thread's connection, for reading; invalid (with the reason) when it cannot be opened.
    QSqlDatabase connection(QString &error) const;

    // Runs `work` in one write transaction (taken at its start, so writers queue instead of
    // failing half-way). Commits when `work` answers true, rolls back otherwise. `error` is
    // set by `work` or by the transaction itself. `work` runs on the keeper's thread while
    // the caller waits.
    bool write(const t_work &work, QString &error) const;

    // The whole database in one consistent piece, made while changes go on (database_copy.h):
    // what a backup of the running server keeps. A descriptor of the copy, which has no name,
    // for reading; -1 with the reason.
    int copy(QString &error) const;

    // Before the server ends: makes sure what it acknowledged is on disk, written back when
    // the files were lost (database_keeper.h). False with the reason when it is not.
    bool settle(QString &error) const;

    // The schema version the file carries (PRAGMA user_version).
    static constexpr int schema_version = 4;

private:
    friend class t_write_transaction;

    void log_failure(const QString &reason) const;

    QString m_file_path;
    t_log m_log;
    QString m_connection_prefix;
    mutable std::mutex m_names_mutex;
    mutable QStringList m_connection_names;
    // One write transaction at a time holds the keeper.
    mutable std::mutex m_writer;
    std::unique_ptr<t_database_keeper> m_keeper;
};

// One write transaction: begun (BEGIN IMMEDIATE, waiting out another writer up to the busy
// time-out) when made, rolled back when left uncommitted. It holds the database's writer from
// its start to its end.
class t_write_transaction
{
public:
    explicit t_write_transaction(const t_standin_database &database);
    ~t_write_transaction();
    t_write_transaction(const t_write_transaction &) = delete;
    t_write_transaction &operator=(const t_write_transaction &) = delete;

    // False with the reason when the transaction could not be begun.
    bool begun(QString &error) const;
    // Runs `work` in the transaction and commits when it answers true and the files are still
    // the ones the server keeps; false with the reason otherwise (rolled back, logged).
    bool commit(const t_standin_database::t_work &work, QString &error);

private:
    const t_standin_database &m_database;
    std::unique_lock<std::mutex> m_writer;
    QString m_begin_error;
    bool m_open = false;
};

// The database file of a data folder.
QString standin_database_path(const QString &data_folder);

// A statement prepared on the connection, its values bound in order and executed; false with
// the driver's text in `error`.
bool run_sql(QSqlQuery &query, const QString &sql, const QVariantList &values, QString &error);

} // namespace standin
