#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace standin {

// The stand-in server's SQLite database: members, groups, libraries, the catalogue and the
// data counter. QtSql connections belong to the thread that made them, so every thread gets
// its own connection, made on its first use and closed when the thread ends (or with this
// object). The file runs in WAL mode with foreign keys on; a writer that finds the database
// locked waits (busy time-out) rather than failing.
//
// Before a change is committed the file is checked to be still the one at its path (and its
// write-ahead log the one beside it): a database removed or replaced while the server runs
// would take changes that a restart never sees. Once that happened, no change is taken until
// the server is restarted; reading goes on. Every failure to store a change is logged with
// the database's reason.
class t_standin_database
{
public:
    using t_log = std::function<void(const QString &)>;

    explicit t_standin_database(QString file_path);
    ~t_standin_database();
    t_standin_database(const t_standin_database &) = delete;
    t_standin_database &operator=(const t_standin_database &) = delete;

    // Where failures to store a change are reported; set before open().
    void set_log(t_log log) { m_log = std::move(log); }

    // Makes or brings the schema up to the current version. False with the reason (naming the
    // file) when the file cannot be opened, is damaged or carries a schema version this server
    // does not know.
    bool open(QString &error);

    const QString &file_path() const { return m_file_path; }

    // The file was found removed or replaced: no change is taken any more.
    bool is_lost() const { return m_lost; }

    // This thread's connection; invalid (with the reason) when it cannot be opened.
    QSqlDatabase connection(QString &error) const;

    // Runs `work` in one write transaction (taken at its start, so writers queue instead of
    // failing half-way). Commits when `work` answers true, rolls back otherwise. `error` is
    // set by `work` or by the transaction itself.
    bool write(const std::function<bool(QSqlDatabase &, QString &)> &work, QString &error) const;

    // The schema version the file carries (PRAGMA user_version).
    static constexpr int schema_version = 3;

private:
    friend class t_write_transaction;

    struct t_file_identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const t_file_identity &) const = default;
    };
    static std::optional<t_file_identity> identity_of(const QString &path);

    // False with the reason (logged once) when the file or its log is no longer the one at
    // its path.
    bool still_in_place(QString &error) const;
    void log_failure(const QString &reason) const;

    QString m_file_path;
    t_log m_log;
    std::optional<t_file_identity> m_file_identity;
    std::optional<t_file_identity> m_wal_identity;
    mutable std::atomic<bool> m_lost{false};
    QString m_connection_prefix;
    mutable std::mutex m_names_mutex;
    mutable QStringList m_connection_names;
};

// One write transaction on this thread's connection: begun (BEGIN IMMEDIATE, waiting out
// another writer up to the busy time-out) when made, rolled back when left uncommitted.
class t_write_transaction
{
public:
    explicit t_write_transaction(const t_standin_database &database);
    ~t_write_transaction();
    t_write_transaction(const t_write_transaction &) = delete;
    t_write_transaction &operator=(const t_write_transaction &) = delete;

    // False with the reason when the transaction could not be begun.
    bool begun(QString &error) const;
    // Runs `work` in the transaction and commits when it answers true and the file is still
    // the one at its path; false with the reason otherwise (rolled back, logged).
    bool commit(const std::function<bool(QSqlDatabase &, QString &)> &work, QString &error);

private:
    const t_standin_database &m_database;
    QSqlDatabase m_db;
    QString m_begin_error;
    bool m_open = false;
};

// The database file of a data folder.
QString standin_database_path(const QString &data_folder);

// A statement prepared on the connection, its values bound in order and executed; false with
// the driver's text in `error`.
bool run_sql(QSqlQuery &query, const QString &sql, const QVariantList &values, QString &error);

} // namespace standin
