#pragma once

#include "member_files.h"
#include "outgoing_mail.h"
#include "registration_limit.h"
#include "store_error.h"
#include "store_state.h"

#include "standin/common/session_directory.h"
#include "standin/wire_node.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

class QSqlDatabase;
class t_fixture_catalogue;

namespace standin {

class t_standin_database;
class t_write_transaction;

struct t_account_store_options
{
    // Holds the server's database and, in "members", one folder per member.
    QString data_folder;
    // PBKDF2 iterations for new password hashes; tests use a low count.
    int password_iterations = 120000;
    // The member of this name is the administrator; when empty and the next flag is set, the
    // first member registered (a server only this machine can reach). Without the flag no
    // other member is administrator, whatever the state file says.
    QString admin_name;
    bool first_member_is_administrator = true;
    // Registrations one client address may make per minute.
    int registrations_per_minute = 5;
    // How many documents one folder and folders one member may hold.
    t_member_file_counts file_counts;
    // Where registration and recovery mails go; without a sink no password can be mailed.
    t_mail_sink mail_sink;
    // Where failures to store a change are reported, with the database's reason.
    std::function<void(const QString &)> log;
};

// A member as replies show it; the password never leaves the store.
struct t_member_fields
{
    QString key;
    QString name;
    QString first_name;
    QString last_name;
    QString description;
    QString email_address;
    QString status;
    bool is_admin = false;
};

t_member_fields member_fields(const t_member_record &member);

struct t_login_result
{
    int message_number = 0;
    QString session_id;
    t_member_fields member;
};

struct t_folder_listing
{
    QStringList folders;
    QList<t_document_entry> documents;
};

struct t_group_fields
{
    QString key;
    QString name;
    QList<t_member_fields> members;
};

// The stand-in server's members, sessions, member folders, projects, groups and libraries.
// Members, groups and libraries are rows of the server's database, each accepted change one
// transaction, and are kept in memory besides for reading; each member's folders and
// documents are real folders and files below the data folder, and which sources each project
// lists is kept in the database beside them (project_index.h). Sessions live in memory only.
// Every operation is thread-safe: readers share the records' lock and a change holds it alone
// only while it is written, after the database's write lock is its own (so that a change
// waiting for another writer of the file holds up no reader); a member's files are guarded by that member's own lock, so that
// members working at once do not wait for each other (password hashing runs outside any lock).
//
// Each operation that takes a session answers false with error number
// store_error::unknown_session for a session id that is not live. Paths are backslash paths
// inside the member's own folder (see t_member_path).
class t_account_store final : public t_session_directory
{
public:
    t_account_store(t_account_store_options options, const t_fixture_catalogue &catalogue);
    ~t_account_store();

    // Opens the database (made when missing) and makes the folders. A state file of an
    // earlier server in the data folder is taken over once, into an empty database, and
    // renamed to "accounts.json.imported". A data folder whose members' folders outlived the
    // database, or some of its members, is refused. No project is read, but once: when the
    // database has just got its index of the projects' sources.
    bool open(QString &error);
    // The database open() opened, which the catalogue keeps its tables in too.
    t_standin_database &database() const { return *m_database; }

    // Members and sessions.
    // Adds a member directly (the server's own set-up, not a client request).
    bool add_member(const t_member_fields &fields, const QString &password, t_store_error &error);
    // A registration request from a client address: the rights the client asks for are
    // ignored. Without a password from the client one is made and mailed. `message` is for the
    // user; on success `fields` become the member as stored. An address over its registrations
    // per minute is refused before anything else.
    bool register_member(t_member_fields &fields, const QString &password, QString &message,
                         const QString &client_address = QString());
    t_login_result login(const QString &name, const QString &password, int client_version);
    // From now on every login is refused with "Server is terminating" (11).
    void set_terminating() { m_terminating = true; }
    bool logout(const QString &session_id);
    bool hug(const QString &session_id, t_store_error &error) const;
    bool username_exists(const QString &name) const;
    bool recover_password(const QString &name, const QString &email_address);
    // An e-mail address other than the member's stored one must have an address's shape; the
    // stored one is taken as it is, whenever it was stored.
    bool edit_user(const QString &session_id, t_member_fields &fields, t_store_error &error);
    bool modify_email_address(const QString &session_id, const QString &email, const QString &confirm,
                              t_store_error &error);
    bool modify_password(const QString &session_id, const QString &password, const QString &confirm,
                         t_store_error &error);
    bool list_members(const QString &session_id, QList<t_member_fields> &members, t_store_error &error) const;

    // Groups.
    bool user_groups(const QString &session_id, QList<t_group_fields> &groups, t_store_error &error) const;
    bool create_group(const QString &session_id, const QString &name, QString &key, t_store_error &error);
    bool rename_group(const QString &session_id, const QString &key, const QString &name, t_store_error &error);
    bool add_group_member(const QString &session_id, const QString &group_key, t_member_fields &member,
                          t_store_error &error);

    // Folders and documents.
    bool list_folders(const QString &session_id, const QString &path, QStringList &names, t_store_error &error) const;
    bool list_documents(const QString &session_id, const QString &path, const QString &mask,
                        QList<t_document_entry> &documents, t_store_error &error) const;
    bool create_folder(const QString &session_id, const QString &path, t_store_error &error);
    bool rename_folder(const QString &session_id, const QString &old_path, const QString &new_name,
                       t_store_error &error);
    bool rename_document(const QString &session_id, const QString &old_path, const QString &new_name,
                         t_store_error &error);
    // A source file named relative to the folder of the project document `project_path`.
    bool read_source(const QString &session_id, const QString &project_path, const QString &source_name,
                     QByteArray &text, t_store_error &error) const;
    bool save_source(const QString &session_id, const QString &project_path, const QString &source_name,
                     const QByteArray &text, t_store_error &error);

    // Projects. `project_base` is a t_soap_project_base node, read and filled in place; its
    // header's name is the project document's path.
    bool default_project_folder(const QString &session_id, QString &folder, QString &title,
                                t_store_error &error) const;
    bool create_project_from_template(const QString &session_id, const QString &folder_path, const QString &title,
                                      const QString &template_key, QString &document_path, t_store_error &error);
    bool open_project(const QString &session_id, t_wire_node &project_base, t_store_error &error);
    bool save_project(const QString &session_id, t_wire_node &project_base, t_store_error &error);
    bool save_project_as(const QString &session_id, const QString &new_path, t_wire_node &project_base,
                         t_store_error &error);

    // Libraries.
    bool register_library(const QString &session_id, t_library_record &library, t_store_error &error);
    bool user_libraries(const QString &session_id, QList<t_library_record> &libraries, t_store_error &error) const;
    // Public libraries are listed to anyone, as the catalogue is.
    QList<t_library_record> public_libraries() const;
    bool edit_library(const QString &session_id, const t_library_record &library, t_store_error &error);
    bool unregister_library(const QString &session_id, const QString &key, t_store_error &error);

    // t_session_directory
    std::optional<t_member_view> member_for_session(const QString &session_id) const override;
    QString project_folder(const t_member_view &member, const QString &project_key) const override;

private:
    std::atomic<bool> m_terminating{false};

    // One accepted change: the records it writes (inserted or replaced by key) and the
    // libraries it removes.
    struct t_change
    {
        QList<t_member_record> members;
        QList<t_group_record> groups;
        QList<t_library_record> libraries;
        QStringList removed_libraries;
    };

    // A change's hold on the store: the store's writers one at a time, the database's write
    // transaction begun (waiting out another writer of the file) and only then the records'
    // lock alone, so that logins and reads go on from memory while a change waits.
    class t_change_lock
    {
    public:
        explicit t_change_lock(t_account_store &store);
        ~t_change_lock();
        t_change_lock(const t_change_lock &) = delete;
        t_change_lock &operator=(const t_change_lock &) = delete;

        // False, with the client's error, when the database takes no change now.
        bool begun(t_store_error &error) const;
        t_write_transaction &transaction() { return *m_transaction; }

    private:
        const t_account_store &m_store;
        std::unique_lock<std::mutex> m_writer;
        std::unique_ptr<t_write_transaction> m_transaction;
        std::unique_lock<std::shared_mutex> m_records;
    };

    // A member of a live session with that member's files locked for this caller, and the place
    // in them the request names (the top folder when it names none).
    struct t_member_access
    {
        t_member_record member;
        std::unique_lock<std::mutex> files_lock;
        t_member_files files;
        t_member_path place;
    };
    // How a request names its place, read once its session is known: a path of the member's
    // folders, a project document's path, or a source named relative to its project document.
    using t_place_reader = std::function<bool(t_member_path &place, t_store_error &error)>;
    static t_place_reader place_at(const QString &text);
    static t_place_reader project_at(const QString &text);
    static t_place_reader source_at(const QString &project_path, const QString &source_name);
    // Every operation on a member's files starts here: the session's member, the place the
    // request names (when `read_place` is given), and that member's files locked. None, with the
    // client's error, when the session is not live or the place is refused.
    std::optional<t_member_access> member_access(const QString &session_id, t_store_error &error,
                                                 const t_place_reader &read_place = {}) const;

    // A change of a member's files that the project index and the folder count follow: `work`
    // changes files, index and count (the files' own count is set while it runs) in one write
    // transaction of the database. It refuses the request by setting the error (the transaction
    // keeps what it wrote), answers false when the index could not be written, and sets `undo`
    // once it has changed files, so that they are put back (and the folders it made removed)
    // when the transaction is not committed.
    using t_indexed_work = std::function<bool(QSqlDatabase &db, QString &write_error, std::function<void()> &undo)>;
    bool change_member_files(t_member_access &access, t_store_error &error, const t_indexed_work &work);
    // The folder and every missing one above it, counted in a transaction of their own; nothing
    // is written when the folder is there.
    bool make_folders(t_member_access &access, const t_member_path &folder, t_store_error &error);
    // Writes a document whole, making (and counting) the folders it needs.
    bool write_document(t_member_access &access, const t_member_path &path, const QByteArray &bytes,
                        t_store_error &error);

    bool import_state_file(QString &error);
    // What a database gets once, for every member, while its setting `pending` says so: the
    // projects on disk read into the project index, the folders on disk counted.
    using t_member_catch_up = std::function<bool(QSqlDatabase &db, const t_member_record &member, QString &error)>;
    bool catch_up_once(const QString &pending, const QString &what, const t_member_catch_up &work, QString &error);
    const t_member_record *session_member(const QString &session_id, t_store_error &error) const;
    std::mutex &files_mutex(const QString &member_key) const;
    t_member_files files_of(const t_member_record &member) const;
    bool rename_entry(const QString &session_id, const QString &old_path, const QString &new_name, bool is_folder,
                      t_store_error &error);
    bool write_project(t_member_access &access, const t_member_path &path, t_wire_node &project_base, bool new_key,
                       t_store_error &error);
    // Writes the change in the lock's transaction and, when that was committed, into the
    // records in memory.
    bool commit(t_change_lock &lock, const t_change &change, t_store_error &error);
    // The client's text for a change the database did not take.
    void refuse_storage(t_store_error &error) const;
    void send_mail(const t_outgoing_mail &mail) const;
    bool is_administrator_name(const QString &name) const;

    t_account_store_options m_options;
    const t_fixture_catalogue &m_catalogue;
    t_registration_limit m_registrations;
    std::unique_ptr<t_standin_database> m_database;
    std::mutex m_writer_mutex;
    mutable std::shared_mutex m_mutex;
    t_store_state m_state;
    // Sessions by the SHA-256 of their id, so that looking one up tells nothing about others.
    QHash<QByteArray, QString> m_sessions;
    mutable std::mutex m_files_mutexes_mutex;
    mutable QHash<QString, std::shared_ptr<std::mutex>> m_files_mutexes; // by member key
};

} // namespace standin
