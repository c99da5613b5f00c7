#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <mutex>

namespace standin {

// The stand-in server's SQLite database: members, groups, libraries, the catalogue and the
// data counter. QtSql connections belong to the thread that made them, so every thread gets
// its own connection, made on its first use and closed when the thread ends (or with this
// object). The file runs in WAL mode with foreign keys on; a writer that finds the database
// locked waits (busy time-out) rather than failing.
class t_standin_database
{
public:
    explicit t_standin_database(QString file_path);
    ~t_standin_database();
    t_standin_database(const t_standin_database &) = delete;
    t_standin_database &operator=(const t_standin_database &) = delete;

    // Makes or brings the schema up to the current version. False with the reason when the
    // file cannot be opened or was written by a newer server.
    bool open(QString &error);

    const QString &file_path() const { return m_file_path; }

    // This thread's connection; invalid (with the reason) when it cannot be opened.
    QSqlDatabase connection(QString &error) const;

    // Runs `work` in one write transaction (taken at its start, so writers queue instead of
    // failing half-way). Commits when `work` answers true, rolls back otherwise. `error` is
    // set by `work` or by the transaction itself.
    bool write(const std::function<bool(QSqlDatabase &, QString &)> &work, QString &error) const;

    // The schema version the file carries (PRAGMA user_version).
    static constexpr int schema_version = 2;

private:
    QString m_file_path;
    QString m_connection_prefix;
    mutable std::mutex m_names_mutex;
    mutable QStringList m_connection_names;
};

// The database file of a data folder.
QString standin_database_path(const QString &data_folder);

// A statement prepared on the connection, its values bound in order and executed; false with
// the driver's text in `error`.
bool run_sql(QSqlQuery &query, const QString &sql, const QVariantList &values, QString &error);

} // namespace standin
