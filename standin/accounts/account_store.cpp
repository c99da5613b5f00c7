/*
 * Keeps members, groups, libraries and sessions in memory (m_state, m_sessions) behind a shared
 * mutex, with the records mirrored in an SQL database. open() must run before anything else: it
 * makes the folders, checks that the database belongs to the data folder, takes over an earlier
 * state file, loads the rows, checks the members' folders against them and finishes any pending
 * catch-up steps. Every change takes a t_change_lock, which holds the writer mutex and a write
 * transaction and only then locks the records exclusively; commit writes the rows in that
 * transaction and updates m_state only after the write succeeds. Sessions live only in memory,
 * keyed by a SHA-256 digest of their id.
 */
#include "account_store.h"

#include "account_rows.h"
#include "folder_count.h"
#include "member_input.h"
#include "project_index.h"

#include "standin/storage/private_files.h"
#include "standin/storage/standin_database.h"
#include "tables/utility_routines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

namespace standin {
namespace {

// Where an earlier server kept members, groups and libraries, and where that file goes once
// its content is in the database.
const QString state_file_name = QStringLiteral("accounts.json");
const QString imported_state_file_name = QStringLiteral("accounts.json.imported");
const QString members_folder_name = QStringLiteral("members");
// The status each newly registered member gets.
const QString member_status = QStringLiteral("active");
// Set while the projects on disk are still to be read into the project index, and while the
// folders on disk are still to be counted: by the schema steps that made the index and the count.
const QString project_index_pending = QStringLiteral("project_index_pending");
const QString folder_count_pending = QStringLiteral("folder_count_pending");

// The session map is keyed by this digest, so the plain id lives only in the login result handed
// back to the client.
QByteArray session_hash(const QString &session_id)
{
    return QCryptographicHash::hash(session_id.toUtf8(), QCryptographicHash::Sha256);
}

// What a member's details must satisfy; the texts are the ones the client's forms use.
bool check_new_member(const t_member_fields &fields, QString &reason)
{
    // The username is checked first, and only the first failing check gives the reason.
    if (!is_valid_username(fields.name))
        reason = QStringLiteral("Username not valid");
    else if (!is_valid_email(fields.email_address))
        reason = QStringLiteral("Invalid, or incomplete E-Mail address");
    else
        return true;
    return false;
}

t_outgoing_mail password_mail(const t_member_record &member, const QString &password, bool recovered)
{
    t_outgoing_mail mail;
    mail.to_name = member.name;
    mail.to_address = member.email_address;
    mail.subject = recovered ? QStringLiteral("Your new Nuvel password") : QStringLiteral("Welcome to Nuvel");
    // The lines end in CR LF.
    mail.body = QStringLiteral("User name: %1\r\nPassword: %2\r\n").arg(member.name, password);
    if (recovered)
        mail.body += QStringLiteral("Your old password keeps working until you log in with this one.\r\n");
    return mail;
}

// A data folder whose members' folders outlived its database (and holds no earlier state file
// to take over) is not started afresh: that would make the next registrant its administrator.
bool has_its_database(const QDir &data, QString &error)
{
    // Three cases pass: a database file that is not empty, an earlier state file waiting to be
    // taken over, or no folder below members/. For example, one member folder with a missing or
    // zero-byte database file is refused.
    const QFileInfo database(standin_database_path(data.path()));
    if ((database.exists() && database.size() > 0) || data.exists(state_file_name)
        || QDir(data.filePath(members_folder_name)).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot))
        return true;
    error = QStringLiteral("Cannot start on the data folder \"%1\": its members' folders are there, but the "
                           "database of this data folder is missing (%2).")
                .arg(data.path(), database.filePath());
    return false;
}

// A member's folder is made only once the member is stored, so a folder of members/ the
// database does not know tells of members the database lost (a file restored from an older
// copy, a write-ahead log that went missing): served as it is, the server would give their
// names, and maybe the administrator's rights, to the next registrants.
bool knows_every_member_folder(const QDir &data, const t_store_state &state, QString &error)
{
    // Folder names are compared exactly, as stored and as found on disk.
    QSet<QString> known;
    for (const t_member_record &member : state.members)
        known.insert(member.folder);
    const QDir members(data.filePath(members_folder_name));
    QStringList unknown;
    for (const QString &folder : members.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!known.contains(folder))
            unknown.append(members.filePath(folder));
    }
    if (unknown.isEmpty())
        return true;
    error = QStringLiteral("Cannot start on the data folder \"%1\": its database %2 knows %3 members, but %4 folders "
                           "of members are in %5 that belong to none of them (for example %6); the database may "
                           "have lost those members. Put back the database that knows them, or move those folders "
                           "away.")
                .arg(data.path(), standin_database_path(data.path()))
                .arg(state.members.size())
                .arg(unknown.size())
                .arg(members.path(), unknown.first());
    return false;
}

} // namespace

t_member_fields member_fields(const t_member_record &m)
{
    // Everything but the folder and the two password hashes.
    return {m.key, m.name, m.first_name, m.last_name, m.description, m.email_address, m.status, m.is_admin};
}

// m_registrations is built from m_options, because options has already been moved from.
t_account_store::t_account_store(t_account_store_options options, const t_fixture_catalogue &catalogue)
    : m_options(std::move(options)), m_catalogue(catalogue), m_registrations(m_options.registrations_per_minute)
{
}

t_account_store::~t_account_store() = default;

bool t_account_store::open(QString &error)
{
    // Exclusive for the whole of opening, so no reader sees a half-loaded state.
    std::unique_lock lock(m_mutex);
    const QDir data(m_options.data_folder);
    QString ignored;
    // Makes the data folder together with its members/ subfolder; the detailed reason is dropped
    // for a message that names the data folder.
    if (m_options.data_folder.isEmpty() || !make_private_folders(data.filePath(members_folder_name), ignored)) {
        error = QStringLiteral("Cannot make the data folder \"%1\".").arg(m_options.data_folder);
        return false;
    }
    // Checked before the database object is made and opened, so a missing database file is still
    // seen as missing.
    if (!has_its_database(data, error))
        return false;
    m_database = std::make_unique<t_standin_database>(standin_database_path(m_options.data_folder));
    m_database->set_log(m_options.log);
    // The import comes before loading, so the rows it writes are loaded just below.
    if (!m_database->open(error) || !import_state_file(error))
        return false;
    QSqlDatabase db = m_database->connection(error);
    t_store_state state;
    if (!db.isValid() || !load_account_rows(db, state, error)) {
        error = QStringLiteral("Cannot load the members from %1: %2").arg(m_database->file_path(), error);
        return false;
    }
    if (!knows_every_member_folder(data, state, error))
        return false;
    // For example, with first_member_is_administrator false and admin_name "root", a member named
    // "Root" becomes administrator and every other member loses the right; with it true and
    // admin_name empty, each stored flag is kept.
    for (t_member_record &member : state.members) {
        // Where the first member is not made administrator (a server others can reach), the
        // named member is the only one, whatever an earlier run of the store recorded.
        if (is_administrator_name(member.name) || !m_options.first_member_is_administrator)
            member.is_admin = is_administrator_name(member.name);
        // Also makes the folder of a member whose folder could not be made when it registered.
        if (!make_private_folders(files_of(member).top(), ignored)) {
            error = QStringLiteral("Cannot make the folder of member %1.").arg(member.name);
            return false;
        }
    }
    // Put in place first, because the catch-up work walks m_state.members.
    m_state = std::move(state);
    // The projects are indexed before the folders are counted, and a failed first step skips the
    // second.
    return catch_up_once(
               project_index_pending, QStringLiteral("index the projects"),
               [&](QSqlDatabase &connection, const t_member_record &member, QString &write_error) {
                   return index_projects_on_disk(connection, member.key, files_of(member), write_error);
               },
               error)
           && catch_up_once(
               folder_count_pending, QStringLiteral("count the folders"),
               [&](QSqlDatabase &connection, const t_member_record &member, QString &write_error) {
                   return set_folder_count(connection, member.key, files_of(member).folders_on_disk(), write_error);
               },
               error);
}

// A missing setting row, or the value 0, means nothing is pending. Otherwise the work runs for
// each member and the setting is deleted in the same write, so a failure anywhere leaves the step
// pending for the next start.
bool t_account_store::catch_up_once(const QString &pending, const QString &what, const t_member_catch_up &work,
                                    QString &error)
{
    QSqlDatabase db = m_database->connection(error);
    QSqlQuery query(db);
    if (!db.isValid() || !run_sql(query, QStringLiteral("SELECT value FROM setting WHERE name = ?"), {pending}, error)) {
        error = QStringLiteral("Cannot read the settings of %1: %2").arg(m_database->file_path(), error);
        return false;
    }
    if (!query.next() || query.value(0).toInt() == 0)
        return true;
    // Ends the read before the write transaction begins.
    query.finish();
    QString reason;
    if (m_database->write(
            [&](QSqlDatabase &connection, QString &write_error) {
                for (const t_member_record &member : std::as_const(m_state.members)) {
                    if (!work(connection, member, write_error))
                        return false;
                }
                QSqlQuery done(connection);
                return run_sql(done, QStringLiteral("DELETE FROM setting WHERE name = ?"), {pending}, write_error);
            },
            reason))
        return true;
    error = QStringLiteral("Cannot %1 of %2: %3").arg(what, m_database->file_path(), reason);
    return false;
}

bool t_account_store::import_state_file(QString &error)
{
    const QDir data(m_options.data_folder);
    QFile file(data.filePath(state_file_name));
    // No earlier state file is the usual case, and nothing is to be done.
    if (!file.exists())
        return true;
    QSqlDatabase db = m_database->connection(error);
    bool empty = false;
    if (!db.isValid() || !has_no_members(db, empty, error))
        return false;
    if (!empty)
        return true; // taken over before: the database holds the members now
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    t_store_state state;
    QString reason;
    if (!state_from_json(file.readAll(), m_options.password_iterations, state, reason)) {
        error = QStringLiteral("Cannot load %1: %2").arg(file.fileName(), reason);
        return false;
    }
    file.close();
    // Every member's folder is made before anything is committed; those made here go again
    // when the import fails, so that the file can be mended and taken over at the next start.
    QStringList made;
    const auto remove_made = [&] {
        for (const QString &folder : std::as_const(made))
            QDir().rmdir(folder);
    };
    for (const t_member_record &member : std::as_const(state.members)) {
        const QString folder = files_of(member).top();
        // Folders that are already there are neither made nor recorded in made, so remove_made
        // never touches them; rmdir removes only empty folders anyway.
        if (QFileInfo(folder).isDir())
            continue;
        if (!make_private_folder(folder)) {
            remove_made();
            error = QStringLiteral("Cannot take over %1: the folder of member \"%2\" cannot be made.")
                        .arg(file.fileName(), member.name);
            return false;
        }
        made.append(folder);
    }
    // The members' folders may hold what the earlier server kept: they are counted with them.
    if (!m_database->write([&](QSqlDatabase &connection, QString &write_error) {
            if (!put_state_rows(connection, state, write_error))
                return false;
            for (const t_member_record &member : std::as_const(state.members)) {
                if (!set_folder_count(connection, member.key, files_of(member).folders_on_disk(), write_error))
                    return false;
            }
            return true;
        }, reason)) {
        remove_made();
        error = QStringLiteral("Cannot take over %1: %2").arg(file.fileName(), reason);
        return false;
    }
    // The old file stays beside the database as a backup; it is not read again.
    QFile::remove(data.filePath(imported_state_file_name));
    // When the rename fails the rows are already committed; at the next start the file is still
    // there, but the database has members, so it is skipped.
    if (!QFile::rename(file.fileName(), data.filePath(imported_state_file_name))) {
        error = QStringLiteral("Cannot rename %1 after taking it over.").arg(file.fileName());
        return false;
    }
    return true;
}

bool t_account_store::is_administrator_name(const QString &name) const
{
    // An empty admin_name matches no one; otherwise "Admin" and "admin" are the same name.
    return !m_options.admin_name.isEmpty() && name.compare(m_options.admin_name, Qt::CaseInsensitive) == 0;
}

t_member_files t_account_store::files_of(const t_member_record &member) const
{
    // The member's folder is members/<folder> below the data folder.
    return t_member_files(QDir(m_options.data_folder).filePath(members_folder_name + QLatin1Char('/') + member.folder),
                          m_options.file_counts);
}

// The writer mutex comes first, so changes run one at a time; m_records starts unlocked and is
// locked only when the transaction has begun, which is what begun() tests through owns_lock.
t_account_store::t_change_lock::t_change_lock(t_account_store &store)
    : m_store(store)
    , m_writer(store.m_writer_mutex)
    , m_transaction(std::make_unique<t_write_transaction>(*store.m_database))
    , m_records(store.m_mutex, std::defer_lock)
{
    QString ignored;
    if (m_transaction->begun(ignored))
        m_records.lock();
}

t_account_store::t_change_lock::~t_change_lock() = default;

bool t_account_store::t_change_lock::begun(t_store_error &error) const
{
    if (m_records.owns_lock())
        return true;
    // Fills the error from the database's state, as for a failed commit.
    m_store.refuse_storage(error);
    return false;
}

// Holds the writer mutex and a transaction of its own but not the record lock. Folders made while
// the work runs are counted, and when the commit fails the work's undo runs and the counted
// folders are removed again.
bool t_account_store::change_member_files(t_member_access &access, t_store_error &error, const t_indexed_work &work)
{
    std::lock_guard writer(m_writer_mutex);
    t_write_transaction transaction(*m_database);
    std::function<void()> undo;
    // Made on the database's thread, where the transaction runs; what it made is removed here.
    std::optional<t_folder_count> count;
    QString reason;
    const auto counted_work = [&](QSqlDatabase &db, QString &write_error) {
        count.emplace(db, access.member.key);
        access.files.count_folders_in(&*count);
        const bool done = work(db, write_error, undo);
        // Counting stops before the count's failure is checked, whether or not the work succeeded.
        access.files.count_folders_in(nullptr);
        if (count->failure().isEmpty())
            return done;
        write_error = count->failure();
        return false;
    };
    if (transaction.begun(reason) && transaction.commit(counted_work, reason))
        return error.number == store_error::none;
    // undo is set only by the work, and only if it got far enough to need one.
    if (undo)
        undo();
    if (count)
        count->remove_made();
    // Replaces any error the work set with the storage message.
    refuse_storage(error);
    return false;
}

void t_account_store::refuse_storage(t_store_error &error) const
{
    // The message depends on why the database refuses: it was lost while running, it cannot keep
    // its copy, or neither.
    if (m_database->is_lost())
        error.set(store_error::storage_failed,
                  QStringLiteral("The server could not store the change: its database was removed or replaced while "
                                 "it ran, or damaged in place. What it acknowledged before is kept, and it takes no "
                                 "changes until it is restarted."));
    else if (m_database->lacks_copy())
        error.set(store_error::storage_failed,
                  QStringLiteral("The server could not store the change: it cannot keep a copy of its database beside "
                                 "it (a full disk, for example; its log says why), and takes no changes until it can."));
    else
        error.set(store_error::storage_failed, QStringLiteral("The server could not store the change."));
}

bool t_account_store::commit(t_change_lock &lock, const t_change &change, t_store_error &error)
{
    QString reason;
    const bool written = lock.transaction().commit(
        [&](QSqlDatabase &db, QString &write_error) {
            // A member already stored keeps its index as position, and new members are numbered on
            // from the current count: with 3 members, a change holding member 1 and two new ones
            // writes positions 1, 3 and 4.
            qsizetype next_member = m_state.members.size();
            for (const t_member_record &member : change.members) {
                const t_member_record *existing = m_state.member_by_key(member.key);
                const qsizetype position = existing ? existing - m_state.members.constData() : next_member++;
                if (!put_member_row(db, member, position, write_error))
                    return false;
            }
            for (const t_group_record &group : change.groups) {
                const qsizetype position = m_state.group_position(group.key);
                if (!put_group_row(db, group, position < 0 ? m_state.groups.size() : position, write_error))
                    return false;
            }
            for (const t_library_record &library : change.libraries) {
                const qsizetype position = m_state.library_position(library.key);
                if (!put_library_row(db, library, position < 0 ? m_state.libraries.size() : position, write_error))
                    return false;
            }
            for (const QString &key : change.removed_libraries) {
                if (!delete_library_row(db, key, write_error))
                    return false;
            }
            return true;
        },
        reason);
    // On failure m_state is untouched, so memory and database still agree.
    if (!written) {
        refuse_storage(error);
        return false;
    }
    // Memory follows only after the commit succeeded, still under the record lock the change lock
    // holds.
    for (const t_member_record &member : change.members) {
        if (t_member_record *existing = m_state.member_by_key(member.key))
            *existing = member;
        else
            m_state.add_member(member);
    }
    for (const t_group_record &group : change.groups) {
        if (t_group_record *existing = m_state.group_by_key(group.key))
            *existing = group;
        else
            m_state.groups.append(group);
    }
    for (const t_library_record &library : change.libraries)
        m_state.put_library(library);
    for (const QString &key : change.removed_libraries)
        m_state.remove_library(key);
    return true;
}

// The map holds shared pointers, so the mutex stays at the same address however the map grows; an
// entry, once made, stays for the rest of the store's life.
std::mutex &t_account_store::files_mutex(const QString &member_key) const
{
    std::lock_guard lock(m_files_mutexes_mutex);
    std::shared_ptr<std::mutex> &mutex = m_files_mutexes[member_key];
    if (!mutex)
        mutex = std::make_shared<std::mutex>();
    return *mutex;
}

void t_account_store::send_mail(const t_outgoing_mail &mail) const
{
    // Without a mail sink the mail is dropped without notice.
    if (m_options.mail_sink)
        m_options.mail_sink(mail);
}

// The caller must hold m_mutex, shared or exclusive. An empty id is refused without hashing, and
// so is a live session whose member is no longer stored.
const t_member_record *t_account_store::session_member(const QString &session_id, t_store_error &error) const
{
    const auto it = session_id.isEmpty() ? m_sessions.cend() : m_sessions.constFind(session_hash(session_id));
    const t_member_record *member = it == m_sessions.cend() ? nullptr : m_state.member_by_key(it.value());
    if (!member)
        error.set(store_error::unknown_session, QStringLiteral("Your session is not valid; please log in again."));
    return member;
}

// Checks and hashing happen before the change lock is taken, so the hashing iterations are not
// spent while other changes wait.
bool t_account_store::add_member(const t_member_fields &fields, const QString &password, t_store_error &error)
{
    QString reason;
    // The password doubles as its own confirmation, since there is none to compare it with here.
    if (!check_new_member(fields, reason) || !check_new_password(fields.name, password, password, reason)) {
        error.set(store_error::invalid_input, reason);
        return false;
    }
    const t_password_hash hash = t_password_hash::make(password, m_options.password_iterations);
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    // Checked under the change lock, so two registrations of the same name cannot both pass.
    if (m_state.member_by_name(fields.name)) {
        error.set(store_error::already_exists, QStringLiteral("Username already registered on Nuvel server"));
        return false;
    }
    t_member_record member;
    member.key = QUuid::createUuid().toString();
    // 16 random bytes give 32 lower-case hexadecimal digits, which is_member_folder_name accepts.
    member.folder = QString::fromLatin1(random_bytes(16).toHex());
    member.name = fields.name;
    member.first_name = fields.first_name;
    member.last_name = fields.last_name;
    member.description = fields.description;
    member.email_address = fields.email_address;
    member.status = member_status;
    // For example, with admin_name empty and first_member_is_administrator true, the first member
    // to register becomes administrator and later ones do not; a name equal to admin_name always
    // does.
    member.is_admin = fields.is_admin || is_administrator_name(fields.name)
                      || (m_options.admin_name.isEmpty() && m_options.first_member_is_administrator
                          && m_state.members.isEmpty());
    member.password = hash;
    if (!commit(lock, {{member}, {}, {}, {}}, error))
        return false;
    // Made once the member is stored: a folder of no member would stop the next start. A
    // member whose folder cannot be made now gets it at the next start.
    QString ignored;
    if (!make_private_folders(files_of(member).top(), ignored) && m_options.log)
        m_options.log(QStringLiteral("Cannot make the folder of member %1 now; it is made at the next start.")
                          .arg(member.name));
    return true;
}

bool t_account_store::register_member(t_member_fields &fields, const QString &password, QString &message,
                                      const QString &client_address)
{
    // A refusal from the per-address registration counter ends the request before any other work.
    if (!m_registrations.take(client_address)) {
        message = QStringLiteral("Too many registrations from your address; please try again in a minute.");
        return false;
    }
    const bool mail_password = password.isEmpty();
    if (mail_password && !m_options.mail_sink) {
        message = QStringLiteral("This server cannot send mail, so it cannot register members itself; please ask its "
                                 "administrator.");
        return false;
    }
    t_member_fields requested = fields;
    requested.is_admin = false; // rights are the server's to give
    const QString chosen = mail_password ? random_password() : password;
    t_store_error error;
    if (!add_member(requested, chosen, error)) {
        message = error.message;
        return false;
    }
    t_member_record member;
    {
        std::shared_lock lock(m_mutex);
        // Read again after adding, to hand back the key and the stored fields.
        member = *m_state.member_by_name(fields.name);
    }
    fields = member_fields(member);
    if (mail_password) {
        send_mail(password_mail(member, chosen, false));
        message = QStringLiteral("Your password was sent to %1.").arg(member.email_address);
    } else {
        message = QStringLiteral("Welcome, %1.").arg(member.name);
    }
    return true;
}

t_login_result t_account_store::login(const QString &name, const QString &password, int client_version)
{
    // The message numbers returned: 1 for an unsupported client version, 11 while terminating, 5
    // for any failed name or password, and 0 with a session on success.
    constexpr int supported_client_version = 7;
    constexpr int server_terminating = 11;
    t_login_result result;
    if (client_version != supported_client_version) {
        result.message_number = 1;
        return result;
    }
    if (m_terminating) {
        result.message_number = server_terminating;
        return result;
    }
    t_member_record member;
    bool known = false;
    {
        std::shared_lock lock(m_mutex);
        if (const t_member_record *found = m_state.member_by_name(name)) {
            member = *found;
            known = true;
        }
    }
    result.message_number = 5;
    if (!known) {
        // The same work as for a real member, so the time taken does not tell names apart.
        t_password_hash::make(password, m_options.password_iterations);
        return result;
    }
    const bool by_password = member.password.matches(password);
    // The recovery password is tried only when the password fails, so both stay usable until the
    // recovery one is used.
    const bool by_recovery = !by_password && member.recovery_password.matches(password);
    if (!by_password && !by_recovery)
        return result;

    if (by_recovery) {
        // The recovery password becomes the password: a change like any other.
        t_store_error error;
        t_change_lock lock(*this);
        if (!lock.begun(error))
            return result;
        // Read again under the change lock, since the copy above was taken under a shared lock
        // that has been released.
        t_member_record stored = *m_state.member_by_key(member.key);
        stored.password = stored.recovery_password;
        stored.recovery_password = {};
        if (!commit(lock, {{stored}, {}, {}, {}}, error))
            return result;
    }
    // Each successful login adds its own session, so one member may hold several at once.
    std::unique_lock lock(m_mutex);
    result.message_number = 0;
    result.session_id = random_session_id();
    m_sessions.insert(session_hash(result.session_id), member.key);
    // Read again so the fields reflect the recovery change just committed.
    result.member = member_fields(*m_state.member_by_key(member.key));
    return result;
}

bool t_account_store::logout(const QString &session_id)
{
    std::unique_lock lock(m_mutex);
    // An empty id, or one with no session, gives false.
    return !session_id.isEmpty() && m_sessions.remove(session_hash(session_id)) > 0;
}

bool t_account_store::hug(const QString &session_id, t_store_error &error) const
{
    std::shared_lock lock(m_mutex);
    return session_member(session_id, error) != nullptr;
}

bool t_account_store::username_exists(const QString &name) const
{
    std::shared_lock lock(m_mutex);
    return m_state.member_by_name(name) != nullptr;
}

bool t_account_store::recover_password(const QString &name, const QString &email_address)
{
    if (!m_options.mail_sink || (name.isEmpty() && email_address.isEmpty()))
        return false;
    QString key;
    {
        std::shared_lock lock(m_mutex);
        for (const t_member_record &m : m_state.members) {
            const bool name_fits = name.isEmpty() || m.name.compare(name, Qt::CaseInsensitive) == 0;
            const bool email_fits =
                email_address.isEmpty() || m.email_address.compare(email_address, Qt::CaseInsensitive) == 0;
            if (name_fits && email_fits) {
                key = m.key;
                break;
            }
        }
    }
    if (key.isEmpty())
        return false;
    // The new password is stored only as the recovery password, so the old one keeps working until
    // the new one is used to log in.
    const QString password = random_password();
    const t_password_hash hash = t_password_hash::make(password, m_options.password_iterations);
    t_member_record member;
    {
        t_store_error error;
        t_change_lock lock(*this);
        if (!lock.begun(error))
            return false;
        // Read again under the change lock; the key came from a lookup under a lock already
        // released.
        member = *m_state.member_by_key(key);
        member.recovery_password = hash;
        if (!commit(lock, {{member}, {}, {}, {}}, error))
            return false;
    }
    send_mail(password_mail(member, password, true));
    return true;
}

// The target is the member with fields.key when that key is not the caller's; else, with no key
// but a name, the member of that name; else the caller. Only an administrator may edit a target
// other than itself.
bool t_account_store::edit_user(const QString &session_id, t_member_fields &fields, t_store_error &error)
{
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    const t_member_record *target = caller;
    if (!fields.key.isEmpty() && fields.key != caller->key)
        target = m_state.member_by_key(fields.key);
    else if (fields.key.isEmpty() && !fields.name.isEmpty())
        target = m_state.member_by_name(fields.name);
    if (!target) {
        error.set(store_error::not_found, QStringLiteral("There is no such member."));
        return false;
    }
    if (target != caller && !caller->is_admin) {
        error.set(store_error::not_allowed, QStringLiteral("You can only change your own account."));
        return false;
    }
    QString reason;
    // The address is checked only when it changes, so an unchanged stored address is never
    // rejected here.
    if (fields.email_address != target->email_address && !check_email_address(fields.email_address, reason)) {
        error.set(store_error::invalid_input, reason);
        return false;
    }
    t_member_record stored = *target;
    // Only these four fields are taken from the request; the name, status, administrator flag and
    // key stay as stored.
    stored.first_name = fields.first_name;
    stored.last_name = fields.last_name;
    stored.description = fields.description;
    stored.email_address = fields.email_address;
    const t_member_fields updated = member_fields(stored);
    if (!commit(lock, {{stored}, {}, {}, {}}, error))
        return false;
    // The caller's fields are updated only after the commit succeeded.
    fields = updated;
    return true;
}

bool t_account_store::modify_email_address(const QString &session_id, const QString &email, const QString &confirm,
                                           t_store_error &error)
{
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    if (email != confirm) {
        error.set(store_error::invalid_input, QStringLiteral("E-Mail confirm does not match E-Mail"));
        return false;
    }
    if (!is_valid_email(email)) {
        error.set(store_error::invalid_input, QStringLiteral("Invalid, or incomplete E-Mail address"));
        return false;
    }
    t_member_record stored = *caller;
    stored.email_address = email;
    return commit(lock, {{stored}, {}, {}, {}}, error);
}

bool t_account_store::modify_password(const QString &session_id, const QString &password, const QString &confirm,
                                      t_store_error &error)
{
    // The name is read under a shared lock, then the password is checked and hashed without any
    // lock; the session is looked up again under the change lock, since it may have ended in the
    // meantime.
    QString name;
    {
        std::shared_lock lock(m_mutex);
        const t_member_record *caller = session_member(session_id, error);
        if (!caller)
            return false;
        name = caller->name;
    }
    QString reason;
    if (!check_new_password(name, password, confirm, reason)) {
        error.set(store_error::invalid_input, reason);
        return false;
    }
    const t_password_hash hash = t_password_hash::make(password, m_options.password_iterations);
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    t_member_record stored = *caller;
    stored.password = hash;
    // A pending recovery password stops working once the password is changed.
    stored.recovery_password = {};
    return commit(lock, {{stored}, {}, {}, {}}, error);
}

bool t_account_store::list_members(const QString &session_id, QList<t_member_fields> &members,
                                   t_store_error &error) const
{
    std::shared_lock lock(m_mutex);
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    if (!caller->is_admin) {
        error.set(store_error::not_allowed, QStringLiteral("Only administrators can see the member list."));
        return false;
    }
    members.clear();
    for (const t_member_record &m : m_state.members)
        members.append(member_fields(m));
    return true;
}

// Any session error is dropped; the view is a copy taken under the lock.
std::optional<t_member_view> t_account_store::member_for_session(const QString &session_id) const
{
    std::shared_lock lock(m_mutex);
    t_store_error ignored;
    const t_member_record *member = session_member(session_id, ignored);
    if (!member)
        return std::nullopt;
    return t_member_view{member->key, member->name, member->is_admin};
}

} // namespace standin
