#include "standin_database.h"

#include <QFile>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <vector>

#include <sys/stat.h>

namespace standin {
namespace {

constexpr int busy_timeout_ms = 30000;

// The connections this thread made; closed when the thread ends.
struct t_thread_connections
{
    std::vector<QString> names;

    ~t_thread_connections()
    {
        for (const QString &name : names)
            QSqlDatabase::removeDatabase(name);
    }
};

thread_local t_thread_connections thread_connections;

QString sql_error(const QSqlError &error)
{
    return error.text().trimmed();
}

// The statements that bring a file from one schema version to the next: entry n takes a file
// of version n to version n + 1.
const QList<QStringList> &migration_steps()
{
    static const QList<QStringList> steps = {
        {
            QStringLiteral("CREATE TABLE member (key TEXT PRIMARY KEY, folder TEXT NOT NULL UNIQUE, "
                           "name TEXT NOT NULL, folded_name TEXT NOT NULL UNIQUE, first_name TEXT NOT NULL, "
                           "last_name TEXT NOT NULL, description TEXT NOT NULL, email_address TEXT NOT NULL, "
                           "status TEXT NOT NULL, is_admin INTEGER NOT NULL, registered INTEGER NOT NULL, "
                           "password_salt BLOB, password_hash BLOB, password_iterations INTEGER NOT NULL, "
                           "recovery_salt BLOB, recovery_hash BLOB, recovery_iterations INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE member_group (key TEXT PRIMARY KEY, name TEXT NOT NULL, "
                           "owner_key TEXT NOT NULL REFERENCES member(key), position INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE group_member (group_key TEXT NOT NULL REFERENCES member_group(key) "
                           "ON DELETE CASCADE, member_key TEXT NOT NULL REFERENCES member(key), "
                           "position INTEGER NOT NULL, PRIMARY KEY (group_key, member_key))"),
            QStringLiteral("CREATE TABLE library (key TEXT PRIMARY KEY, owner_key TEXT NOT NULL REFERENCES member(key), "
                           "name TEXT NOT NULL, description TEXT NOT NULL, header_filename TEXT NOT NULL, "
                           "filename TEXT NOT NULL, is_system INTEGER NOT NULL, is_public INTEGER NOT NULL, "
                           "is_ood INTEGER NOT NULL, position INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE catalogue_table (name TEXT PRIMARY KEY, position INTEGER NOT NULL, "
                           "columns TEXT NOT NULL, rows TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE setting (name TEXT PRIMARY KEY, value INTEGER NOT NULL)"),
        },
        {
            // Where each kept catalogue table came from: the content hash of the fixture table it
            // was taken from, and whether an administrator changed it since. A table kept before
            // that was recorded came from no known fixture, so it counts as changed.
            QStringLiteral("ALTER TABLE catalogue_table ADD COLUMN fixture_hash TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("ALTER TABLE catalogue_table ADD COLUMN is_edited INTEGER NOT NULL DEFAULT 1"),
        },
        {
            // Which sources each member's projects list, so that a rename looks only at the
            // projects it touches and a start reads none. A project is a document of a member's
            // folders (its path); each source is the name the project gives it, relative to the
            // project's folder (kept only when it climbs out of that folder with ".."), the place
            // that name leads to, and whether it climbs. The digest stands for the listed sources
            // as a whole. The projects on disk are read into it once, by the account store, while
            // the setting below says so.
            QStringLiteral("CREATE TABLE project (id INTEGER PRIMARY KEY, member_key TEXT NOT NULL REFERENCES "
                           "member(key), path TEXT NOT NULL, project_key TEXT NOT NULL, digest BLOB NOT NULL, "
                           "UNIQUE (member_key, path))"),
            QStringLiteral("CREATE INDEX project_by_key ON project (project_key)"),
            QStringLiteral("CREATE TABLE project_source (project_id INTEGER NOT NULL REFERENCES project(id) "
                           "ON DELETE CASCADE, member_key TEXT NOT NULL, name TEXT NOT NULL, place TEXT NOT NULL, "
                           "climbs INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX project_source_by_project ON project_source (project_id, climbs)"),
            QStringLiteral("CREATE INDEX project_source_by_place ON project_source (member_key, place)"),
            QStringLiteral("INSERT INTO setting (name, value) VALUES ('project_index_pending', 1)"),
        },
    };
    return steps;
}

// Whether this server can read, and bring up to date, a file of the schema version.
bool is_known_version(int version, QString &reason)
{
    if (version > t_standin_database::schema_version)
        reason = QStringLiteral("was written by a newer server (schema version %1)").arg(version);
    else if (version < 0)
        reason = QStringLiteral("carries the schema version %1, which no server writes").arg(version);
    else
        return true;
    return false;
}

} // namespace

QString standin_database_path(const QString &data_folder)
{
    return data_folder + QStringLiteral("/standin.sqlite");
}

bool run_sql(QSqlQuery &query, const QString &sql, const QVariantList &values, QString &error)
{
    if (!query.prepare(sql)) {
        error = sql_error(query.lastError());
        return false;
    }
    for (const QVariant &value : values) {
        // The driver binds a null text as NULL; the server's texts are never absent, only empty.
        const bool null_text = value.typeId() == QMetaType::QString && value.toString().isNull();
        query.addBindValue(null_text ? QVariant(QString(QLatin1String(""))) : value);
    }
    if (query.exec())
        return true;
    error = sql_error(query.lastError());
    return false;
}

t_standin_database::t_standin_database(QString file_path)
    : m_file_path(std::move(file_path))
    , m_connection_prefix(QStringLiteral("standin-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                          + QLatin1Char('-'))
{}

t_standin_database::~t_standin_database()
{
    std::lock_guard lock(m_names_mutex);
    for (const QString &name : std::as_const(m_connection_names))
        QSqlDatabase::removeDatabase(name);
}

QSqlDatabase t_standin_database::connection(QString &error) const
{
    const QString name = m_connection_prefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase existing = QSqlDatabase::database(name, false);
        if (existing.isOpen())
            return existing;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    {
        std::lock_guard lock(m_names_mutex);
        m_connection_names.append(name);
    }
    thread_connections.names.push_back(name);
    db.setDatabaseName(m_file_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busy_timeout_ms));
    if (!db.open()) {
        error = QStringLiteral("Cannot open the database %1: %2").arg(m_file_path, sql_error(db.lastError()));
        return QSqlDatabase();
    }
    QSqlQuery query(db);
    // WAL lets readers go on while one member's change is written; NORMAL synchronising keeps
    // every committed change through a crash of the server (a power cut may lose the last
    // ones, never the file's consistency).
    for (const char *pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON",
                               "PRAGMA busy_timeout = 30000"}) {
        if (!query.exec(QString::fromLatin1(pragma))) {
            error = QStringLiteral("Cannot set up the database %1: %2").arg(m_file_path, sql_error(query.lastError()));
            db.close();
            return QSqlDatabase();
        }
    }
    return db;
}

std::optional<t_standin_database::t_file_identity> t_standin_database::identity_of(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return t_file_identity{status.st_dev, status.st_ino};
}

bool t_standin_database::still_in_place(QString &error) const
{
    const auto moved = [&] {
        return identity_of(m_file_path) != m_file_identity
               || (m_wal_identity && identity_of(m_file_path + QStringLiteral("-wal")) != m_wal_identity);
    };
    if (!m_lost && (!m_file_identity || !moved()))
        return true;
    error = QStringLiteral("the database file %1 was removed or replaced while the server ran; no change is taken "
                           "until the server is restarted")
                .arg(m_file_path);
    m_lost = true;
    return false;
}

void t_standin_database::log_failure(const QString &reason) const
{
    if (m_log)
        m_log(QStringLiteral("Cannot store a change in %1: %2").arg(m_file_path, reason));
}

bool t_standin_database::write(const std::function<bool(QSqlDatabase &, QString &)> &work, QString &error) const
{
    t_write_transaction transaction(*this);
    return transaction.begun(error) && transaction.commit(work, error);
}

t_write_transaction::t_write_transaction(const t_standin_database &database)
    : m_database(database)
{
    if (!m_database.still_in_place(m_begin_error)) {
        m_database.log_failure(m_begin_error);
        return;
    }
    m_db = m_database.connection(m_begin_error);
    if (!m_db.isValid()) {
        m_database.log_failure(m_begin_error);
        return;
    }
    QSqlQuery begin(m_db);
    m_open = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_open) {
        m_begin_error = sql_error(begin.lastError());
        m_database.log_failure(m_begin_error);
    }
}

t_write_transaction::~t_write_transaction()
{
    if (m_open)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

bool t_write_transaction::begun(QString &error) const
{
    if (!m_open)
        error = m_begin_error;
    return m_open;
}

bool t_write_transaction::commit(const std::function<bool(QSqlDatabase &, QString &)> &work, QString &error)
{
    if (!begun(error))
        return false;
    QSqlQuery end(m_db);
    bool ok = work(m_db, error) && m_database.still_in_place(error);
    if (ok && !end.exec(QStringLiteral("COMMIT"))) {
        error = sql_error(end.lastError());
        ok = false;
    }
    if (!ok) {
        m_database.log_failure(error);
        end.exec(QStringLiteral("ROLLBACK"));
    }
    m_open = false;
    return ok;
}

bool t_standin_database::open(QString &error)
{
    QSqlDatabase db = connection(error);
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        error = QStringLiteral("Cannot read the database %1: %2").arg(m_file_path, sql_error(query.lastError()));
        return false;
    }
    const int version = query.value(0).toInt();
    query.finish();
    QString reason;
    if (!is_known_version(version, reason)) {
        error = QStringLiteral("The database %1 %2.").arg(m_file_path, reason);
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()) {
        error = QStringLiteral("Cannot check the database %1: %2").arg(m_file_path, sql_error(query.lastError()));
        return false;
    }
    if (const QString check = query.value(0).toString(); check != QStringLiteral("ok")) {
        error = QStringLiteral("The database %1 is damaged: %2").arg(m_file_path, check);
        return false;
    }
    query.finish();
    const bool migrated = write(
        [&](QSqlDatabase &connection, QString &step_error) {
            QSqlQuery step(connection);
            // Read again inside the transaction: another process may have migrated meanwhile.
            if (!step.exec(QStringLiteral("PRAGMA user_version")) || !step.next()) {
                step_error = sql_error(step.lastError());
                return false;
            }
            const int found = step.value(0).toInt();
            if (!is_known_version(found, step_error))
                return false;
            for (int from = found; from < schema_version; ++from) {
                for (const QString &statement : migration_steps().at(from)) {
                    if (!step.exec(statement)) {
                        step_error = sql_error(step.lastError());
                        return false;
                    }
                }
                if (!step.exec(QStringLiteral("PRAGMA user_version = %1").arg(from + 1))) {
                    step_error = sql_error(step.lastError());
                    return false;
                }
            }
            return true;
        },
        error);
    if (!migrated) {
        error = QStringLiteral("Cannot bring the database %1 up to date: %2").arg(m_file_path, error);
        return false;
    }
    m_file_identity = identity_of(m_file_path);
    m_wal_identity = identity_of(m_file_path + QStringLiteral("-wal"));
    return true;
}

} // namespace standin
