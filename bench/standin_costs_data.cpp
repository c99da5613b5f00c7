/*
 * Builds and caches a benchmark data folder of many members, each with one project and two
 * libraries. A seed member is made through a running program's own service calls, and that server
 * is stopped. Its database rows are then cloned directly in SQLite for every further member, and
 * its folder on disk is copied with the project key swapped. A fresh server then checks that the
 * last clone sees what the seed sees. cached_data reuses a finished folder or builds one beside
 * the cache under a ".making" name and renames it into place, and copy_data_folder duplicates it
 * for a run.
 */
#include "standin_costs_data.h"

#include "member_registration.h"
#include "standin_client.h"
#include "standin_program.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin_costs {
namespace {

// Used as the seed project's title, in project_path() and as the base of both library names.
const QString project_title = QStringLiteral("blink_board");
// Given to both seed libraries, and through the row copies to every member's libraries.
const QString library_description = QStringLiteral(
    "Drives the board's LED, its UART and the EEPROM counter of the Blink project; the timing comes from "
    "timer 1 at 16 MHz, the UART runs at 115200 baud with a ring buffer of 64 bytes, and the counter is "
    "kept in the EEPROM's first two bytes so that it survives a reset.");

// A name the project gives a source, relative to its folder.
QString source_name(int index)
{
    // The backslashes are single characters in the names, so index 7 picks kinds[2] and yields
    // src\drivers\eeprom_module_007.c; the index is zero-padded to three digits.
    static const char *const kinds[] = {"drivers\\uart", "drivers\\timer", "drivers\\eeprom", "app\\blink_state",
                                        "app\\command_parser"};
    return QStringLiteral("src\\%1_module_%2.c")
        .arg(QLatin1String(kinds[index % 5]))
        .arg(index, 3, 10, QLatin1Char('0'));
}

// Stores the message and returns false, so callers can write "return fail(...)" or chain it after
// "||" to turn a failed test into a false result.
bool fail(QString &error, const QString &what)
{
    error = what;
    return false;
}

// The seed member (and the administrator, the first member registered) through the program's
// own roads: registered, a project from the Blink template that then lists the sources, two
// libraries of it.
bool make_seed_member(std::uint16_t port, QString &error)
{
    // All calls go through this client on the seed server's port; any service exception ends the
    // whole seed with one message.
    t_standin_client client(port);
    try {
        // The administrator is registered before the seed member, in that order.
        for (const QString &name : {QStringLiteral("administrator"), member_name(0)}) {
            t_soap_member member;
            fill_member_registration(member, name, password);
            QString message;
            if (!client.service()->exec_register_member(member, message))
                return fail(error, QStringLiteral("registering %1: %2").arg(name, message));
        }
        // An empty id means the login failed, and no later call can run without a session.
        const QString id = client.login(member_name(0), password);
        if (id.isEmpty())
            return fail(error, QStringLiteral("the seed member cannot log in"));
        t_soap_session session;
        session.name = id;
        const QString document = client.service()->exec_create_project_from_template(
            session, t_soap_group_account_info(), project_folder(), project_title, QStringLiteral("C_AVR_BLINK"));
        // The returned document must equal project_path(), since the check, the library filenames
        // and the copies all rely on that path.
        if (document != project_path())
            return fail(error, QStringLiteral("the project from the template is at \"%1\": %2")
                                   .arg(document, session.error_message));
        // Opening fills the project, including its existing sources, so the sources appended below
        // come after the template's own.
        t_soap_project_base project;
        project.project_header->name = document;
        if (!client.service()->exec_open_project(session, project, t_soap_group_account_info()))
            return fail(error, QStringLiteral("opening the seed project: %1").arg(session.error_message));
        for (int i = 0; i < listed_sources; ++i) {
            t_soap_source &source = project.array_source->append();
            source.key = QUuid::createUuid().toString();
            source.name = source_name(i);
            // The position is the new source's index, its place in the array after the append.
            source.position = project.array_source->length() - 1;
        }
        t_soap_project_message saving;
        saving.name = id;
        if (!client.service()->exec_save_project(saving, project, t_soap_group_account_info()))
            return fail(error, QStringLiteral("saving the seed project: %1").arg(saving.error_message));
        // Registers exactly two libraries, the project title and that title plus "_eeprom";
        // copy_seed_rows later insists on exactly two.
        for (const QString &name : {project_title, project_title + QStringLiteral("_eeprom")}) {
            t_soap_project_message registering;
            registering.name = id;
            t_soap_system_library library;
            library.name = name;
            library.description = library_description;
            library.header_filename = name + QStringLiteral(".h");
            library.filename = document;
            if (!client.service()->exec_register_library(registering, library))
                return fail(error, QStringLiteral("registering a library: %1").arg(registering.error_message));
        }
    } catch (const t_service_error &e) {
        return fail(error, QStringLiteral("making the seed member: %1").arg(e.text()));
    }
    return true;
}

// A file or folder of the seed member's folder, by its path relative to that folder.
struct t_seed_entry
{
    QString relative;
    bool is_folder = false;
    QByteArray bytes;
};

// Reads every entry under top, hidden ones included, recursively; file bytes are held in memory so
// they can be rewritten for each copy.
std::vector<t_seed_entry> read_seed_folder(const QString &top)
{
    std::vector<t_seed_entry> entries;
    QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Drops top and the separator, so top/src/a.c becomes src/a.c.
        t_seed_entry entry{info.filePath().mid(top.size() + 1), info.isDir(), {}};
        if (!entry.is_folder) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                entry.bytes = file.readAll();
        }
        entries.push_back(std::move(entry));
    }
    // Folders before what they hold.
    std::sort(entries.begin(), entries.end(),
              [](const t_seed_entry &a, const t_seed_entry &b) { return a.relative < b.relative; });
    return entries;
}

// A copy of the seed's folder as the server makes a member's: folders 0700, files 0600; the
// seed project's key in its documents becomes the copy's.
bool write_member_folder(const QString &top, const std::vector<t_seed_entry> &seed, const QByteArray &seed_key,
                         const QByteArray &key)
{
    // mkdir fails if top already exists, so each member folder must be new.
    if (::mkdir(QFile::encodeName(top).constData(), 0700) != 0)
        return false;
    for (const t_seed_entry &entry : seed) {
        const QByteArray path = QFile::encodeName(top + QLatin1Char('/') + entry.relative);
        if (entry.is_folder) {
            if (::mkdir(path.constData(), 0700) != 0)
                return false;
            continue;
        }
        // Every occurrence of the seed project's key in a file becomes the copy's key; other bytes
        // stay as they are.
        const QByteArray bytes = QByteArray(entry.bytes).replace(seed_key, key);
        // O_EXCL refuses an existing file, and the 0600 mode gives files the same mode as the
        // folders' 0700 owner-only access.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // A short write counts as failure, as does a failed open.
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
        if (fd >= 0)
            ::close(fd);
        if (!written)
            return false;
    }
    return true;
}

// Runs the statement with the values; false with the driver's error.
bool exec(QSqlQuery &query, const QString &sql, const QVariantList &values, QString &error)
{
    // Prepares and binds positionally, so values must follow the order of the "?" marks.
    if (!query.prepare(sql))
        return fail(error, query.lastError().text());
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec() || fail(error, QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
}

// Every other member as a copy of the seed member: the rows the server keeps of a member, its
// libraries and its projects with their sources, written in one transaction as the server would
// write them for a member of its own, and the member's folder on disk.
bool copy_seed_rows(QSqlDatabase &db, const QString &data_folder, QString &error)
{
    QSqlQuery query(db);
    // Shares the one query object, so each call replaces the previous result; only the first
    // column of the first row is kept.
    const auto one_value = [&](const QString &sql, const QVariantList &values, QVariant &value) {
        if (!exec(query, sql, values, error))
            return false;
        if (!query.next())
            return fail(error, QStringLiteral("no row: %1").arg(sql));
        value = query.value(0);
        return true;
    };
    QVariant seed_key;
    QVariant seed_folder;
    QVariant seed_registered;
    QVariant has_folder_counts;
    // The last lookup tells whether the member_folder_count table exists, since rows are copied
    // into it only when it does.
    if (!one_value(QStringLiteral("SELECT key FROM member WHERE name = ?"), {member_name(0)}, seed_key)
        || !one_value(QStringLiteral("SELECT folder FROM member WHERE key = ?"), {seed_key}, seed_folder)
        || !one_value(QStringLiteral("SELECT registered FROM member WHERE key = ?"), {seed_key}, seed_registered)
        || !one_value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'member_folder_count'"), {},
                      has_folder_counts))
        return false;
    QList<QVariant> seed_libraries;
    QList<std::pair<QVariant, QByteArray>> seed_projects;
    if (!exec(query, QStringLiteral("SELECT key FROM library WHERE owner_key = ? ORDER BY position"), {seed_key},
              error))
        return false;
    while (query.next())
        seed_libraries.append(query.value(0));
    if (!exec(query, QStringLiteral("SELECT id, project_key FROM project WHERE member_key = ?"), {seed_key}, error))
        return false;
    while (query.next())
        seed_projects.append({query.value(0), query.value(1).toString().toUtf8()});
    // Exactly one project and two libraries are expected, as make_seed_member creates; anything
    // else means the seed was not made as expected.
    if (seed_projects.size() != 1 || seed_libraries.size() != 2)
        return fail(error, QStringLiteral("the seed member has %1 projects and %2 libraries, not 1 and 2")
                               .arg(seed_projects.size())
                               .arg(seed_libraries.size()));
    QVariant library_position;
    // New library positions continue after the highest in the table: if the maximum is 7, member
    // 1's libraries get 8 and 9 and member 2's get 10 and 11.
    if (!one_value(QStringLiteral("SELECT MAX(position) FROM library"), {}, library_position))
        return false;
    const QString members = data_folder + QStringLiteral("/members/");
    const std::vector<t_seed_entry> seed_files = read_seed_folder(members + seed_folder.toString());

    // IMMEDIATE takes the write lock at the start, so all members' inserts go into one transaction
    // without another writer in between.
    if (!exec(query, QStringLiteral("BEGIN IMMEDIATE"), {}, error))
        return false;
    for (int i = 1; i < member_count; ++i) {
        const QString key = QUuid::createUuid().toString();
        // The folder name is the 32 hex digits of a fresh UUID's 16 bytes.
        const QString folder = QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
        const QString name = member_name(i);
        const QString project_key = QUuid::createUuid().toString();
        // Each column not bound here is copied from the seed row, password salt and hash included,
        // so every copy logs in with the seed's password. Registration times are the seed's plus
        // i, so no two are equal.
        if (!exec(query,
                  QStringLiteral(
                      "INSERT INTO member (key, folder, name, folded_name, first_name, last_name, description, "
                      "email_address, status, is_admin, registered, password_salt, password_hash, "
                      "password_iterations, recovery_salt, recovery_hash, recovery_iterations) "
                      "SELECT ?, ?, ?, ?, first_name, last_name, description, ?, status, is_admin, ?, "
                      "password_salt, password_hash, password_iterations, recovery_salt, recovery_hash, "
                      "recovery_iterations FROM member WHERE key = ?"),
                  {key, folder, name, name.toCaseFolded(), name + QStringLiteral("@example.org"),
                   seed_registered.toLongLong() + i, seed_key},
                  error))
            return false;
        for (const QVariant &library : seed_libraries) {
            if (!exec(query,
                      QStringLiteral("INSERT INTO library (key, owner_key, name, description, header_filename, "
                                     "filename, is_system, is_public, is_ood, position) SELECT ?, ?, name, "
                                     "description, header_filename, filename, is_system, is_public, is_ood, ? "
                                     "FROM library WHERE key = ?"),
                      {QUuid::createUuid().toString(), key, library_position = library_position.toLongLong() + 1,
                       library},
                      error))
                return false;
        }
        const auto &[seed_project, seed_project_key] = seed_projects.front();
        if (!exec(query,
                  QStringLiteral("INSERT INTO project (member_key, path, project_key, digest) "
                                 "SELECT ?, path, ?, digest FROM project WHERE id = ?"),
                  {key, project_key, seed_project}, error))
            return false;
        // The new project's row id, read right after its insert, links the copied sources to it.
        const QVariant project_id = query.lastInsertId();
        if (!exec(query,
                  QStringLiteral("INSERT INTO project_source (project_id, member_key, name, place, climbs) "
                                 "SELECT ?, ?, name, place, climbs FROM project_source WHERE project_id = ? "
                                 "ORDER BY rowid"),
                  {project_id, key, seed_project}, error))
            return false;
        if (has_folder_counts.toInt() != 0
            && !exec(query,
                     QStringLiteral("INSERT INTO member_folder_count SELECT ?, folders FROM member_folder_count "
                                    "WHERE member_key = ?"),
                     {key, seed_key}, error))
            return false;
        if (!write_member_folder(members + folder, seed_files, seed_project_key, project_key.toUtf8()))
            return fail(error, QStringLiteral("cannot write the folder of %1").arg(name));
    }
    // The TRUNCATE checkpoint moves the write-ahead log into standin.sqlite and empties the log,
    // so the database file alone holds every copied row.
    return exec(query, QStringLiteral("COMMIT"), {}, error)
           && exec(query, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, error);
}

bool copy_seed_member(const QString &data_folder, QString &error)
{
    const QString connection_name = QStringLiteral("standin-costs-data");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
        db.setDatabaseName(data_folder + QStringLiteral("/standin.sqlite"));
        ok = (db.open() || fail(error, db.lastError().text())) && copy_seed_rows(db, data_folder, error);
    }
    QSqlDatabase::removeDatabase(connection_name);
    return ok;
}

// The last member made logs in, lists its project's folder, opens its project and lists its
// libraries on the program that made the folder.
bool check_data_folder(const QString &executable, const QString &data_folder, QString &error)
{
    // Starts a new server on the finished folder, so the check sees only what was written to disk.
    t_standin_program program(executable, data_folder);
    if (!program.start(error))
        return false;
    t_standin_client client(program.port());
    const QString id = client.login(member_name(member_count - 1), password);
    if (id.isEmpty())
        return fail(error, QStringLiteral("the last member made cannot log in"));
    try {
        t_soap_session session;
        session.name = id;
        const auto documents = client.service()->exec_get_array_nuvel_document(session, project_folder(), QString(),
                                                                               t_soap_group_account_info());
        t_soap_project_base project;
        project.project_header->name = project_path();
        const bool opened = client.service()->exec_open_project(session, project, t_soap_group_account_info());
        t_soap_array_system_library libraries;
        client.service()->exec_get_user_array_system_library(session, libraries, t_soap_group_account_info());
        // The last member must see at least two documents, an opened project with more than
        // listed_sources sources, and exactly two libraries. These counts follow from the seed's
        // template, its added sources and its two libraries.
        if (!documents || documents->length() < 2 || !opened || project.array_source->length() <= listed_sources
            || libraries.length() != 2)
            return fail(error, QStringLiteral("the last member made does not find what the seed has: %1 documents, "
                                              "project opened: %2, %3 sources, %4 libraries (%5)")
                                   .arg(documents ? documents->length() : 0)
                                   .arg(opened)
                                   .arg(project.array_source->length())
                                   .arg(libraries.length())
                                   .arg(session.error_message));
    } catch (const t_service_error &e) {
        return fail(error, QStringLiteral("checking the data folder: %1").arg(e.text()));
    }
    return program.stop() || fail(error, QStringLiteral("the check's server did not stop cleanly"));
}

// Sums the sizes of all files below folder, hidden ones included; used only for the size report.
qint64 bytes_below(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

bool make_data(const QString &folder, const QString &executable, QString &error)
{
    // The folder must not exist yet, since mkdir fails on an existing path.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return fail(error, QStringLiteral("cannot make %1").arg(folder));
    {
        // The seed server lives only in this scope, so it is stopped before the database file is
        // opened directly.
        t_standin_program program(executable, folder);
        if (!program.start(error))
            return false;
        if (!make_seed_member(program.port(), error))
            return fail(error, error + QStringLiteral(" (log: %1)").arg(program.log_tail()));
        if (!program.stop())
            return fail(error, QStringLiteral("the seed's server did not stop cleanly: %1").arg(program.log_tail()));
    }
    // Runs only when the seed was made and its server stopped cleanly; the check runs only after
    // the copies succeed.
    return copy_seed_member(folder, error) && check_data_folder(executable, folder, error);
}

} // namespace

QString member_name(int index)
{
    // Pads to five digits: index 42 gives member00042.
    return QStringLiteral("member%1").arg(index, 5, 10, QLatin1Char('0'));
}

QString project_folder()
{
    return QStringLiteral("firmware\\rev_c");
}

QString project_path()
{
    // Gives firmware\rev_c\blink_board.project, with backslashes as the separators the project
    // uses.
    return project_folder() + QLatin1Char('\\') + project_title + QStringLiteral(".project");
}

bool cached_data(const QString &cache_root, const QString &executable, bool any_maker, t_costs_data &data,
                 QString &error)
{
    // data holds the folder and executable even when nothing is built.
    data = {cache_root + QStringLiteral("/data"), executable};
    if (QFile made_by(cache_root + QStringLiteral("/made-by")); made_by.open(QIODevice::ReadOnly)) {
        const QString maker = QString::fromUtf8(made_by.readAll());
        // With any_maker set, a cache made by any executable is reused. Otherwise the text of
        // made-by must equal this executable.
        if (any_maker || maker == executable) {
            data.made_by = maker;
            return true;
        }
    }
    std::fprintf(stderr, "Making the data folder in %s with %s (once; it takes a minute or two)...\n",
                 qPrintable(cache_root), qPrintable(executable));
    QElapsedTimer timer;
    timer.start();
    // The build happens in a sibling folder, cleared first in case a previous build stopped
    // midway. made-by is written only after make_data succeeds, so a cache_root holding made-by
    // came from a finished build.
    const QString making = cache_root + QStringLiteral(".making");
    QDir(making).removeRecursively();
    if (::mkdir(QFile::encodeName(making).constData(), 0700) != 0)
        return fail(error, QStringLiteral("cannot make %1").arg(making));
    if (!make_data(making + QStringLiteral("/data"), executable, error))
        return false;
    QFile made(making + QStringLiteral("/made-by"));
    if (!made.open(QIODevice::WriteOnly) || made.write(executable.toUtf8()) != executable.toUtf8().size())
        return fail(error, QStringLiteral("cannot write %1").arg(made.fileName()));
    made.close();
    // The old cache is removed only after the new build is complete, then replaced by the rename.
    QDir(cache_root).removeRecursively();
    if (!QDir().rename(making, cache_root))
        return fail(error, QStringLiteral("cannot rename %1 to %2").arg(making, cache_root));
    std::fprintf(stderr, "Made it in %.0f s: standin.sqlite %.0f MB, members/ %.0f MB.\n", timer.elapsed() / 1000.0,
                 double(QFileInfo(data.folder + QStringLiteral("/standin.sqlite")).size()) / 1e6,
                 double(bytes_below(data.folder + QStringLiteral("/members"))) / 1e6);
    return true;
}

bool copy_data_folder(const QString &from, const QString &to, QString &error)
{
    QProcess copy;
    end_with_parent(copy);
    // "-a" keeps the files' modes and times, and "--" ends the options, so paths starting with '-'
    // are still taken as paths. If to is an existing directory, cp puts the copy inside it.
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), from, to});
    // Waits up to ten minutes, and succeeds only on a normal exit with code 0. Otherwise cp's
    // standard error becomes the message.
    if (copy.waitForFinished(600000) && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0)
        return true;
    return fail(error, QStringLiteral("cannot copy %1 to %2: %3")
                           .arg(from, to, QString::fromLocal8Bit(copy.readAllStandardError()).trimmed()));
}

} // namespace standin_costs
