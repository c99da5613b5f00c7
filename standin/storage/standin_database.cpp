#include "standin_database.h"

#include "database_copy.h"
#include "database_files.h"
#include "database_keeper.h"
#include "database_write_back.h"
#include "private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <vector>

#include <sys/stat.h>

namespace standin {
namespace {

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

QString not_open(const QString &file_path)
{
    return QStringLiteral("the database %1 is not open").arg(file_path);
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
        {
            // How many folders each member has, so that making one looks up a number instead of
            // walking the member's tree. The folders on disk are counted into it once, by the
            // account store, while the setting below says so.
            QStringLiteral("CREATE TABLE member_folder_count (member_key TEXT PRIMARY KEY REFERENCES member(key), "
                           "folders INTEGER NOT NULL)"),
            QStringLiteral("INSERT INTO setting (name, value) VALUES ('folder_count_pending', 1)"),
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

// A file of a schema version this server knows (`version`), whose pages check out.
bool check_contents(QSqlDatabase &db, const QString &file_path, int &version, QString &error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        error = QStringLiteral("Cannot read the database %1: %2").arg(file_path, sql_error(query.lastError()));
        return false;
    }
    version = query.value(0).toInt();
    query.finish();
    QString reason;
    if (!is_known_version(version, reason)) {
        error = QStringLiteral("The database %1 %2.").arg(file_path, reason);
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()) {
        error = QStringLiteral("Cannot check the database %1: %2").arg(file_path, sql_error(query.lastError()));
        return false;
    }
    if (const QString check = query.value(0).toString(); check != QStringLiteral("ok")) {
        error = QStringLiteral("The database %1 is damaged: %2").arg(file_path, check);
        return false;
    }
    return true;
}

// Brings the file, in the caller's write transaction, up to the current schema version.
bool migrate(QSqlDatabase &db, QString &error)
{
    QSqlQuery step(db);
    // Read again inside the transaction: another connection may have migrated meanwhile.
    if (!step.exec(QStringLiteral("PRAGMA user_version")) || !step.next()) {
        error = sql_error(step.lastError());
        return false;
    }
    const int found = step.value(0).toInt();
    if (!is_known_version(found, error))
        return false;
    for (int from = found; from < t_standin_database::schema_version; ++from) {
        for (const QString &statement : migration_steps().at(from)) {
            if (!step.exec(statement)) {
                error = sql_error(step.lastError());
                return false;
            }
        }
        if (!step.exec(QStringLiteral("PRAGMA user_version = %1").arg(from + 1))) {
            error = sql_error(step.lastError());
            return false;
        }
    }
    return true;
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
    {
        std::lock_guard lock(m_names_mutex);
        for (const QString &name : std::as_const(m_connection_names))
            QSqlDatabase::removeDatabase(name);
    }
    // The keeper's connection closes last.
    m_keeper.reset();
}

bool t_standin_database::is_lost() const
{
    return m_keeper && m_keeper->is_lost();
}

bool t_standin_database::lacks_copy() const
{
    return m_keeper && m_keeper->lacks_copy();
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
    if (!open_database_connection(db, m_file_path, error))
        return QSqlDatabase();
    return db;
}

void t_standin_database::log_failure(const QString &reason) const
{
    if (m_log)
        m_log(QStringLiteral("Cannot store a change in %1: %2").arg(m_file_path, reason));
}

bool t_standin_database::write(const t_work &work, QString &error) const
{
    std::lock_guard writer(m_writer);
    if (!m_keeper)
        error = not_open(m_file_path);
    else if (m_keeper->write(work, error))
        return true;
    log_failure(error);
    return false;
}

int t_standin_database::copy(QString &error) const
{
    if (!m_keeper) {
        error = not_open(m_file_path);
        return -1;
    }
    const QString held_folder = QFileInfo(m_file_path).absolutePath();
    struct stat held{};
    if (::stat(QFile::encodeName(held_folder).constData(), &held) == 0 && held.st_nlink == 0) {
        error = QStringLiteral("The data folder was removed while the server ran: there is no folder to make the copy "
                               "in.");
        return -1;
    }
    QSqlDatabase db = connection(error);
    if (!db.isValid())
        return -1;
    // SQLite follows no link to the copy's file, so it is named by the folder's present name
    // rather than through the server's own name of it (data_folder_lock.h).
    const QString folder = QFileInfo(held_folder).canonicalFilePath();
    if (folder.isEmpty()) {
        error = QStringLiteral("The data folder has no name to make the copy in any more (it was removed, or moved "
                               "where its path is too long to name).");
        return -1;
    }
    return copy_database(*static_cast<sqlite3 *const *>(db.driver()->handle().constData()), folder, error);
}

bool t_standin_database::settle(QString &error) const
{
    std::lock_guard writer(m_writer);
    return !m_keeper || m_keeper->settle(error);
}

t_write_transaction::t_write_transaction(const t_standin_database &database)
    : m_database(database)
    , m_writer(database.m_writer)
{
    if (!m_database.m_keeper)
        m_begin_error = not_open(m_database.m_file_path);
    else
        m_open = m_database.m_keeper->begin(m_begin_error);
    if (!m_open)
        m_database.log_failure(m_begin_error);
}

t_write_transaction::~t_write_transaction()
{
    if (m_open)
        m_database.m_keeper->rollback();
}

bool t_write_transaction::begun(QString &error) const
{
    if (!m_open)
        error = m_begin_error;
    return m_open;
}

bool t_write_transaction::commit(const t_standin_database::t_work &work, QString &error)
{
    if (!begun(error))
        return false;
    m_open = false;
    if (m_database.m_keeper->commit(work, error))
        return true;
    m_database.log_failure(error);
    return false;
}

bool t_standin_database::open(QString &error)
{
    // A new database is made for the server's user alone; its log and journal take its mode.
    remove_copies_left(QFileInfo(m_file_path).absolutePath());
    if (!take_up_unfinished_write_back(m_file_path, m_log, error) || !check_database_file(m_file_path, error)
        || !keep_damaged_log_aside(m_file_path, m_log, error)
        || !make_private_file(m_file_path, error))
        return false;
    // This thread's connection (which reads what the caller loads next) opens first, so that
    // Qt loads its SQLite driver here and not on the keeper's thread: a driver first loaded by
    // a thread that ends made the leak checker of the sanitizer builds crash now and then at
    // the process's exit.
    if (!connection(error).isValid())
        return false;
    m_keeper = std::make_unique<t_database_keeper>(m_file_path, m_connection_prefix + QStringLiteral("keeper"), m_log);
    if (!m_keeper->open(error)) {
        m_keeper.reset();
        return false;
    }
    int version = 0;
    const bool checked = m_keeper->read(
        [&](QSqlDatabase &db, QString &read_error) { return check_contents(db, m_file_path, version, read_error); },
        error);
    if (!checked) {
        m_keeper.reset();
        return false;
    }
    // A file of the current version is not written at start.
    const bool migrated = version == schema_version || write(migrate, error);
    if (!migrated) {
        error = QStringLiteral("Cannot bring the database %1 up to date: %2").arg(m_file_path, error);
        m_keeper.reset();
        return false;
    }
    return true;
}

} // namespace standin
