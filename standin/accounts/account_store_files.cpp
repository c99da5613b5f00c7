// The account store's member folders, documents and projects.
#include "account_store.h"
#include "project_document.h"
#include "project_index.h"
#include "record_json.h"

#include "standin/catalogue/fixture_catalogue.h"
#include "standin/storage/standin_database.h"
#include "standin/common/wire_values.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace standin {
namespace {

// Carries out a member's file operations: listing, creating and renaming folders and documents,
// reading and saving project sources, and creating, opening and saving project documents. Each
// public method starts with member_access, which copies the session's member record and parses the
// path text with a place reader. It then holds that member's files mutex for the rest of the call.
// Steps that change both the disk and the project index run inside change_member_files callbacks.
// These callbacks return false only when a database step fails, and they set undo right after the
// disk change it reverses. write_project is shared by create, save, save-as and the key repair
// done in open_project.
const QString project_suffix = QStringLiteral(".project");

// The project base's part of that name, replaced by `value` (renamed to the part's name).
void put_part(t_wire_node &project_base, const std::string &name, t_wire_node value)
{
    // The part is renamed before the lookup below, so a value taken from another node still
    // replaces the child filed under `name` rather than being added beside it.
    value.name = name;
    // An existing part is overwritten where it stands; only a missing one is appended.
    if (t_wire_node *part = project_base.child(name))
        *part = std::move(value);
    else
        project_base.add(std::move(value));
}

QString header_name(const t_wire_node &project_base)
{
    // The client names the project it means by the path text in its header's "name" field.
    return text_field(project_base.record_field("project_header"), "name");
}

// "hello" for the project document "hello.project"; a project renamed to another kind of
// name is named as it is.
QString project_title(const t_member_path &project)
{
    QString title = project.name();
    // The match ignores case, so "Hello.PROJECT" gives "Hello", while "notes.txt" comes back
    // unchanged.
    if (title.endsWith(project_suffix, Qt::CaseInsensitive))
        title.chop(project_suffix.size());
    return title;
}

bool is_project_name(const t_member_path &path)
{
    return path.name().endsWith(project_suffix, Qt::CaseInsensitive);
}

bool parse_path(const QString &text, t_member_path &path, t_store_error &error)
{
    QString reason;
    if (t_member_path::parse(text, path, reason))
        return true;
    // Syntax the path parser rejects is reported as path_refused, carrying the parser's own
    // reason.
    error.set(store_error::path_refused, reason);
    return false;
}

bool project_path(const QString &text, t_member_path &path, t_store_error &error)
{
    if (!parse_path(text, path, error))
        return false;
    // A path that parses but names the top folder or a non-project document is reported as
    // invalid_input, not path_refused.
    if (path.is_top() || !is_project_name(path)) {
        error.set(store_error::invalid_input,
                  QStringLiteral("\"%1\" is not a project document: its name must end in \".project\".").arg(text));
        return false;
    }
    return true;
}

} // namespace

t_account_store::t_place_reader t_account_store::place_at(const QString &text)
{
    // The text is captured by value, and the reader runs only inside member_access once the
    // session's member has been found.
    return [text](t_member_path &place, t_store_error &error) { return parse_path(text, place, error); };
}

t_account_store::t_place_reader t_account_store::project_at(const QString &text)
{
    return [text](t_member_path &place, t_store_error &error) { return project_path(text, place, error); };
}

t_account_store::t_place_reader t_account_store::source_at(const QString &project_path_text,
                                                              const QString &source_name)
{
    // Only the project path's syntax is checked here, not its suffix, so a source can be reached
    // through a project document that has been renamed.
    return [project_path_text, source_name](t_member_path &place, t_store_error &error) {
        t_member_path project;
        if (!parse_path(project_path_text, project, error))
            return false;
        QString reason;
        // The source name is resolved against the project's path, and a name the resolver refuses
        // becomes path_refused.
        if (t_member_path::resolve_relative(project, source_name, place, reason))
            return true;
        error.set(store_error::path_refused, reason);
        return false;
    };
}

std::optional<t_account_store::t_member_access> t_account_store::member_access(const QString &session_id,
                                                                                t_store_error &error,
                                                                                const t_place_reader &read_place) const
{
    // The record is copied out under the shared lock, so m_mutex is released before the path is
    // parsed and before the files mutex is taken; the two locks are never held together here.
    std::optional<t_member_record> member;
    {
        std::shared_lock lock(m_mutex);
        if (const t_member_record *found = session_member(session_id, error))
            member = *found;
    }
    t_member_path place;
    // A session error wins over a path error, and a null reader leaves the place
    // default-constructed.
    if (!member || (read_place && !read_place(place, error)))
        return std::nullopt;
    t_member_files files = files_of(*member);
    // The files mutex is locked inside the returned access and stays locked until the access is
    // destroyed, serialising every file step of this call with other calls for the same member.
    std::mutex &files_mutex_of_member = files_mutex(member->key);
    return t_member_access{std::move(*member), std::unique_lock(files_mutex_of_member), std::move(files), place};
}

bool t_account_store::make_folders(t_member_access &access, const t_member_path &folder, t_store_error &error)
{
    // An existing folder needs no change, so no database connection is opened for it.
    if (access.files.is_folder(folder))
        return true;
    // A refusal by the files is reported in error while the callback still returns true, since no
    // database step failed.
    return change_member_files(access, error, [&](QSqlDatabase &, QString &, std::function<void()> &) {
        QString reason;
        if (!access.files.make_folders(folder, reason))
            error.set(store_error::file_refused, reason);
        return true;
    });
}

bool t_account_store::write_document(t_member_access &access, const t_member_path &path, const QByteArray &bytes,
                                     t_store_error &error)
{
    QString reason;
    // Missing parents are made first, so writing "\a\b\c.txt" creates "\a" and "\a\b" when they
    // are absent.
    if (!make_folders(access, path.parent(), error))
        return false;
    if (access.files.write(path, bytes, reason))
        return true;
    error.set(store_error::file_refused, reason);
    return false;
}

bool t_account_store::list_folders(const QString &session_id, const QString &path_text, QStringList &names,
                                   t_store_error &error) const
{
    const auto access = member_access(session_id, error, place_at(path_text));
    if (!access)
        return false;
    QString reason;
    if (access->files.list_folders(access->place, names, reason))
        return true;
    error.set(store_error::file_refused, reason);
    return false;
}

bool t_account_store::list_documents(const QString &session_id, const QString &path_text, const QString &mask,
                                     QList<t_document_entry> &documents, t_store_error &error) const
{
    const auto access = member_access(session_id, error, place_at(path_text));
    if (!access)
        return false;
    QString reason;
    if (access->files.list_documents(access->place, mask, documents, reason))
        return true;
    error.set(store_error::file_refused, reason);
    return false;
}

bool t_account_store::create_folder(const QString &session_id, const QString &path_text, t_store_error &error)
{
    auto access = member_access(session_id, error, place_at(path_text));
    // The && short-circuits, so the callback never runs without an access.
    return access && change_member_files(*access, error, [&](QSqlDatabase &, QString &, std::function<void()> &) {
        QString reason;
        if (!access->files.create_folder(access->place, reason))
            error.set(store_error::file_refused, reason);
        return true;
    });
}

bool t_account_store::rename_folder(const QString &session_id, const QString &old_path, const QString &new_name,
                                    t_store_error &error)
{
    // The flag passed to rename_entry says a folder is renamed, which skips the project-index
    // check made for documents.
    return rename_entry(session_id, old_path, new_name, true, error);
}

bool t_account_store::rename_document(const QString &session_id, const QString &old_path, const QString &new_name,
                                      t_store_error &error)
{
    return rename_entry(session_id, old_path, new_name, false, error);
}

bool t_account_store::rename_entry(const QString &session_id, const QString &old_path, const QString &new_name,
                                   bool is_folder, t_store_error &error)
{
    auto access = member_access(session_id, error, place_at(old_path));
    if (!access)
        return false;
    const t_member_record *member = &access->member;
    t_member_files &files = access->files;
    const t_member_path from = access->place;
    // The new name is normally a bare name in the same folder; a path names the new place.
    t_member_path to;
    // A backslash makes the new name a full path: "\b\x.txt" moves the entry, while "y.txt"
    // renames "\a\x.txt" to "\a\y.txt".
    if (new_name.contains(QLatin1Char('\\'))) {
        if (!parse_path(new_name, to, error))
            return false;
    } else {
        QString reason;
        if (!t_member_path::is_acceptable_name(new_name, reason)) {
            error.set(store_error::path_refused, QStringLiteral("The name \"%1\" is not allowed: %2.").arg(new_name, reason));
            return false;
        }
        to = from.parent().child(new_name);
    }
    return change_member_files(*access, error, [&](QSqlDatabase &db, QString &write_error, std::function<void()> &undo) {
        // A project the index lists but whose document is gone keeps no file.
        QList<qint64> gone;
        std::optional<t_lost_source> lost;
        // Each pass asks the index for a project that lists a file at the renamed place, skipping
        // the ids in gone; a project whose document no longer exists on disk is added to gone and
        // the search repeats.
        do {
            if (lost)
                gone.append(lost->project_id);
            if (!first_lost_source(db, member->key, from, to, gone, lost, write_error))
                return false;
        } while (lost && !files.is_document(lost->project));
        // Stale projects are dropped from the index before any refusal, so they are cleared even
        // when the rename is then refused.
        if (!drop_projects(db, gone, write_error))
            return false;
        // A project that still exists and lists the file blocks the rename, reported as
        // not_allowed; the callback returns true because the database did not fail.
        if (lost) {
            error.set(store_error::not_allowed,
                      QStringLiteral("%1 is a file of project %2; remove it from the project first")
                          .arg(lost->place.name(), project_title(lost->project)));
            return true;
        }
        bool was_project = false;
        // This is read before the rename, while the index still lists the old path.
        if (!is_folder && !is_indexed_project(db, member->key, from, was_project, write_error))
            return false;
        QString reason;
        // A refused rename changes nothing on disk, so no undo is set.
        if (!files.rename(from, to, is_folder, reason)) {
            error.set(store_error::file_refused, reason);
            return true;
        }
        // The undo captures locals by reference; they live until change_member_files returns, and
        // the undo renames the entry back.
        undo = [&] {
            QString ignored;
            files.rename(to, from, is_folder, ignored);
        };
        // Index entries under the old path are moved to the new one.
        if (!move_in_index(db, member->key, from, to, write_error))
            return false;
        // A document given a project's name becomes a project when it holds one.
        QByteArray bytes;
        t_project_document document;
        // Only a document that was not already a project, now ends in ".project" and parses as a
        // project document gets indexed; a failed read or parse is not an error.
        if (is_folder || was_project || !is_project_name(to) || !files.read(to, bytes, reason)
            || !read_project_document(bytes, document, reason))
            return true;
        return index_project(db, member->key, to, document, write_error);
    });
}

bool t_account_store::read_source(const QString &session_id, const QString &project_path_text,
                                  const QString &source_name, QByteArray &text, t_store_error &error) const
{
    const auto access = member_access(session_id, error, source_at(project_path_text, source_name));
    if (!access)
        return false;
    QString reason;
    if (access->files.read(access->place, text, reason))
        return true;
    // Any read failure, whether the file is missing or unreadable, is reported as not_found.
    error.set(store_error::not_found, reason);
    return false;
}

bool t_account_store::save_source(const QString &session_id, const QString &project_path_text,
                                  const QString &source_name, const QByteArray &text, t_store_error &error)
{
    auto access = member_access(session_id, error, source_at(project_path_text, source_name));
    if (!access)
        return false;
    // A project document is one by its name, or by the index whatever it is named now.
    const t_member_path &path = access->place;
    QString reason;
    QSqlDatabase db = m_database->connection(reason);
    bool is_project = is_project_name(path);
    // The index is asked only when the name does not already mark a project; a missing connection
    // or failed query is refused as a storage error and the reason is dropped.
    if (!is_project && (!db.isValid() || !is_indexed_project(db, access->member.key, path, is_project, reason))) {
        refuse_storage(error);
        return false;
    }
    // This covers "app.project" and also a renamed "app.txt" the index still lists; writing either
    // here is refused as not_allowed.
    if (is_project) {
        error.set(store_error::not_allowed, QStringLiteral("A project document is saved with its project."));
        return false;
    }
    // write_document creates any missing folders first.
    return write_document(*access, path, text, error);
}

bool t_account_store::default_project_folder(const QString &session_id, QString &folder, QString &title,
                                             t_store_error &error) const
{
    // No place reader is passed, since only the member's files are needed.
    const auto access = member_access(session_id, error);
    if (!access)
        return false;
    folder = QStringLiteral("\\");
    // The count starts at 1 and stops at the first "projectN" for which entry_named finds nothing;
    // with "project1" and "project2" present, it returns "project3".
    for (int n = 1;; ++n) {
        title = QStringLiteral("project%1").arg(n);
        if (access->files.entry_named(t_member_path(), title).isEmpty())
            return true;
    }
}

bool t_account_store::create_project_from_template(const QString &session_id, const QString &folder_path,
                                                   const QString &title, const QString &template_key,
                                                   QString &document_path, t_store_error &error)
{
    auto access = member_access(session_id, error, place_at(folder_path));
    if (!access)
        return false;
    const t_member_path &folder = access->place;
    QString reason;
    // The whole document name is checked, not just the title, because the document is stored under
    // title plus suffix.
    if (!t_member_path::is_acceptable_name(title + project_suffix, reason)) {
        error.set(store_error::invalid_input, QStringLiteral("The title \"%1\" is not allowed: %2.").arg(title, reason));
        return false;
    }
    t_fixture_project_template project_template;
    if (!m_catalogue.project_template(template_key, project_template)) {
        error.set(store_error::not_found, QStringLiteral("There is no project template \"%1\".").arg(template_key));
        return false;
    }
    t_member_files &files = access->files;
    const t_member_path document = folder.child(title + project_suffix);
    // entry_named finds an entry of any kind, so a folder with the document's name also blocks
    // creation.
    if (!files.entry_named(folder, document.name()).isEmpty()) {
        error.set(store_error::already_exists, QStringLiteral("\"%1\" exists already.").arg(shown_path(document)));
        return false;
    }
    // The project document and the template's files the folder lacks, all or none.
    qsizetype new_files = 1;
    // Each acceptable template name not yet in the folder adds 1 to the 1 for the document; for
    // main.c and util.c with util.c already present, new_files is 2.
    for (const t_fixture_file &file : project_template.files)
        new_files += t_member_path::is_acceptable_name(file.name, reason) && files.entry_named(folder, file.name).isEmpty();
    // Room is checked before any folder or file is made.
    if (!files.has_room_for_documents(folder, new_files, reason)) {
        error.set(store_error::file_refused, reason);
        return false;
    }
    if (!make_folders(*access, folder, error))
        return false;

    // A blank project base with its empty lists kept is filled in below; the header's name is the
    // document's full path text.
    t_wire_node base = empty_value("t_soap_project_base", "a_project_base", t_empty_lists::kept);
    t_wire_node &header = *base.child("project_header");
    set_text_field(header, "name", document.text());
    set_text_field(header, "description", project_template.description);
    // The template key selects this row; a "MAKE_EXE" value starting with "F" in any case marks a
    // library, and a missing row gives an empty value, which means a program.
    const QMap<QString, QString> file_set = m_catalogue.find_row(QStringLiteral("computer_language_initial_files.xml"),
                                                                 QStringLiteral("COMPUTER_LANGUAGE_INITIAL_FILES_KEY"),
                                                                 project_template.key);
    header.set_bool_field("is_library",
                          file_set.value(QStringLiteral("MAKE_EXE")).startsWith(QLatin1Char('F'), Qt::CaseInsensitive));
    t_wire_node &language = *header.child("object_field_computer_language");
    // Without a language row, the name falls back to the key and is_valid is false.
    const QMap<QString, QString> language_row = m_catalogue.find_row(
        QStringLiteral("computer_language.xml"), QStringLiteral("COMPUTER_LANGUAGE_KEY"), project_template.language_key);
    set_text_field(language, "key", project_template.language_key);
    set_text_field(language, "name", language_row.value(QStringLiteral("NAME"), project_template.language_key));
    language.set_bool_field("is_valid", !language_row.isEmpty());

    t_wire_node &sources = *base.child("array_source");
    for (const t_fixture_file &file : project_template.files) {
        // The same name test as in the count above, so the room check and the writes agree on
        // which files exist.
        if (!t_member_path::is_acceptable_name(file.name, reason))
            continue;
        const t_member_path place = folder.child(file.name);
        // A file the member already has there is kept as it is.
        if (files.entry_named(folder, file.name).isEmpty() && !files.write(place, file.text.toUtf8(), reason)) {
            error.set(store_error::file_refused, reason);
            return false;
        }
        t_wire_node source = empty_value("t_soap_source", "item", t_empty_lists::kept);
        // Each source gets a fresh key, and its position is its index among the accepted files: 0,
        // 1, 2 and so on.
        set_text_field(source, "key", QUuid::createUuid().toString());
        source.set_int32_field("position", static_cast<int>(sources.children.size()));
        set_text_field(source, "name", file.name);
        sources.add(std::move(source));
    }
    // With new_key set, write_project ignores any key and generates one.
    if (!write_project(*access, document, base, true, error))
        return false;
    document_path = document.text();
    return true;
}

bool t_account_store::write_project(t_member_access &access, const t_member_path &path, t_wire_node &project_base,
                                    bool new_key, t_store_error &error)
{
    const t_member_record &member = access.member;
    t_member_files &files = access.files;
    t_project_document document = project_document_from(project_base);
    // field_with_nul names the first field holding a NUL, or returns empty when there is none.
    if (const std::string field = field_with_nul(document); !field.empty()) {
        error.set(store_error::invalid_input, QStringLiteral("The project's %1 cannot contain a NUL character.")
                                                  .arg(QString::fromStdString(field)));
        return false;
    }
    QByteArray existing_bytes;
    t_project_document existing;
    QString reason;
    // The old bytes are kept so the undo below can restore them; existed means readable on disk,
    // readable means it also parsed.
    const bool existed = files.read(path, existing_bytes, reason);
    const bool readable = existed && read_project_document(existing_bytes, existing, reason);
    // A project that listed more files before the server held projects to the bound keeps them,
    // but lists no more.
    const qsizetype bound = m_options.file_counts.sources_per_project;
    const qsizetype listed = document.sources.children.size();
    const qsizetype listed_before = readable ? qsizetype(existing.sources.children.size()) : 0;
    // With a bound of 10 and 12 sources before, 12 passes and 13 is refused with the first
    // message; with 4 before, 11 is refused with the second.
    if (listed > std::max(bound, listed_before)) {
        error.set(store_error::invalid_input,
                  listed_before > bound
                      ? QStringLiteral("A project lists at most %1 files; this one listed %2 before that held, and "
                                       "may keep them but not list more: it lists %3.")
                            .arg(bound)
                            .arg(listed_before)
                            .arg(listed)
                      : QStringLiteral("A project lists at most %1 files; this one lists %2.").arg(bound).arg(listed));
        return false;
    }
    // The server keeps a project's key for its whole life; a new one gets the client's key
    // unless another project holds it.
    const bool keeps_key = !new_key && readable && !existing.key().isEmpty();
    // New projects start empty and get a fresh key; a readable old document keeps its key;
    // otherwise the client's key is tried.
    QString key = new_key ? QString() : keeps_key ? existing.key() : document.key();
    return change_member_files(access, error, [&](QSqlDatabase &db, QString &write_error, std::function<void()> &undo) {
        bool taken = false;
        // The client's key is checked against other projects; a key kept from the existing
        // document skips this check.
        if (!keeps_key && !key.isEmpty() && !is_key_taken(db, key, member.key, path, taken, write_error))
            return false;
        if (taken || key.isEmpty())
            key = QUuid::createUuid().toString();
        set_text_field(document.header, "key", key);
        // The stored header always names the document's own place, whatever the client sent.
        set_text_field(document.header, "name", path.text());
        QString file_error;
        // A refused write changes nothing, so the callback returns true with no undo set.
        if (!files.write(path, project_document_bytes(document), file_error)) {
            error.set(store_error::file_refused, file_error);
            return true;
        }
        // The undo puts the earlier bytes back, or removes a file this call created.
        undo = [&] {
            QString ignored;
            if (existed)
                files.write(path, existing_bytes, ignored);
            else
                QFile::remove(files.disk_path(path));
        };
        if (!index_project(db, member.key, path, document, write_error))
            return false;
        // The client's base gets the final key only after indexing succeeds; a nil header is left
        // alone.
        if (t_wire_node *header = project_base.child("project_header"); header && !header->nil)
            set_text_field(*header, "key", key);
        return true;
    });
}

bool t_account_store::open_project(const QString &session_id, t_wire_node &project_base, t_store_error &error)
{
    const QString requested = header_name(project_base);
    auto access = member_access(session_id, error, project_at(requested));
    if (!access)
        return false;
    const t_member_record *member = &access->member;
    const t_member_files &files = access->files;
    const t_member_path &path = access->place;
    QByteArray bytes;
    t_project_document document;
    QString reason;
    // A missing document is project_missing, while one that cannot be read or parsed is
    // project_damaged.
    if (!files.is_document(path)) {
        error.set(store_error::project_missing,
                  QStringLiteral("The project document \"%1\" does not exist.").arg(shown_path(path)));
        return false;
    }
    if (!files.read(path, bytes, reason) || !read_project_document(bytes, document, reason)) {
        error.set(store_error::project_damaged, reason);
        return false;
    }
    // A project without a key of its own (one made by hand, or a copy of another) gets one;
    // the index follows a document changed by hand, or restored, once it is opened.
    QSqlDatabase db = m_database->connection(reason);
    bool taken = false;
    bool current = false;
    // The key check runs only for a non-empty key; current is set when the index already matches
    // the document.
    if (!db.isValid() || (!document.key().isEmpty() && !is_key_taken(db, document.key(), member->key, path, taken, reason))
        || !is_indexed_as(db, member->key, path, document, current, reason)) {
        refuse_storage(error);
        return false;
    }
    if (document.key().isEmpty() || taken) {
        // The rewrite is built from the document's own parts rather than the client's base, and
        // the header comes back from stored carrying the key write_project gave it.
        t_wire_node stored = empty_value("t_soap_project_base", "project_base", t_empty_lists::kept);
        put_part(stored, "project_header", document.header);
        put_part(stored, "array_target", document.targets);
        put_part(stored, "array_source", document.sources);
        if (!write_project(*access, path, stored, true, error))
            return false;
        document.header = *stored.child("project_header");
    } else if (!current) {
        t_store_error ignored; // reading goes on when the index cannot follow now
        // Re-indexing here is best effort: its error is discarded and opening continues.
        change_member_files(*access, ignored, [&](QSqlDatabase &connection, QString &write_error, std::function<void()> &) {
            return index_project(connection, member->key, path, document, write_error);
        });
    }

    // The client gets back the name text it sent, replacing the path text write_project stored.
    set_text_field(document.header, "name", requested);
    for (t_wire_node &source : document.sources.children) {
        t_member_path place;
        QByteArray text;
        // A source that cannot be resolved or read gets empty text and is marked missing rather
        // than failing the open.
        const bool found = t_member_path::resolve_relative(path, text_field(&source, "name"), place, reason)
                           && files.read(place, text, reason);
        source.child("text")->raw = text.toStdString(); // the bytes as they are on disk
        source.set_bool_field("is_loaded", found);
        source.set_bool_field("is_missing", !found);
        source.set_bool_field("is_modified", false);
    }
    // The document's parts replace the same-named parts of the client's base.
    put_part(project_base, "project_header", std::move(document.header));
    put_part(project_base, "array_target", std::move(document.targets));
    put_part(project_base, "array_source", std::move(document.sources));
    return true;
}

bool t_account_store::save_project(const QString &session_id, t_wire_node &project_base, t_store_error &error)
{
    // The path comes from the header name; new_key is false, so an existing readable key is kept.
    auto access = member_access(session_id, error, project_at(header_name(project_base)));
    return access && write_project(*access, access->place, project_base, false, error);
}

bool t_account_store::save_project_as(const QString &session_id, const QString &new_path, t_wire_node &project_base,
                                      t_store_error &error)
{
    auto access = member_access(session_id, error, project_at(new_path));
    if (!access)
        return false;
    const t_member_path &target = access->place;
    const t_member_files &files = access->files;
    // Any existing entry at the target, folder or document, refuses the save.
    if (!files.entry_named(target.parent(), target.name()).isEmpty()) {
        error.set(store_error::already_exists, QStringLiteral("\"%1\" exists already.").arg(shown_path(target)));
        return false;
    }
    // The sources go along when the project moves to another folder; files already there stay.
    t_member_path old_path;
    QString reason;
    // An old path that does not parse, or that is the top folder, means no sources are copied.
    const bool has_old = t_member_path::parse(header_name(project_base), old_path, reason) && !old_path.is_top();
    QList<std::pair<t_member_path, t_member_path>> copies;
    if (const t_wire_node *sources = project_base.child("array_source"); has_old && sources) {
        for (const t_wire_node &source : sources->children) {
            t_member_path from;
            t_member_path to;
            const QString name = text_field(&source, "name");
            // A source is copied only when it resolves in both places, the places differ, and
            // nothing exists at the destination.
            if (t_member_path::resolve_relative(old_path, name, from, reason)
                && t_member_path::resolve_relative(target, name, to, reason) && from != to
                && files.entry_named(to.parent(), to.name()).isEmpty())
                copies.append({from, to});
        }
    }
    // Every folder the copies and the project document go to takes them all, or nothing moves.
    QList<t_member_path> destinations = {target.parent()};
    for (const auto &copy : copies)
        destinations.append(copy.second.parent());
    for (qsizetype i = 0; i < destinations.size(); ++i) {
        const t_member_path &folder = destinations.at(i);
        // Each distinct folder is checked once for all its copies: for [\new, \new, \new\lib],
        // \new is checked for 2 and \new\lib for 1.
        if (destinations.indexOf(folder) == i
            && !files.has_room_for_documents(folder, destinations.count(folder), reason)) {
            error.set(store_error::file_refused, reason);
            return false;
        }
    }
    for (const auto &[from, to] : copies) {
        QByteArray text;
        // A source that cannot be read at its old place is skipped; a failed write stops the save
        // before the project document is written.
        if (files.read(from, text, reason) && !write_document(*access, to, text, error))
            return false;
    }
    // Save-as always generates a fresh key, so the copy never shares the original's key.
    if (!write_project(*access, target, project_base, true, error))
        return false;
    // The client's header is given the new path after the save succeeds.
    if (t_wire_node *header = project_base.child("project_header"); header && !header->nil)
        set_text_field(*header, "name", target.text());
    return true;
}

QString t_account_store::project_folder(const t_member_view &member, const QString &project_key) const
{
    // The member is found by key, not session, and the files mutex is not taken here.
    std::optional<t_member_record> record;
    {
        std::shared_lock lock(m_mutex);
        if (const t_member_record *found = m_state.member_by_key(member.member_key))
            record = *found;
    }
    if (!record || project_key.isEmpty())
        return {};
    QString error;
    QSqlDatabase db = m_database->connection(error);
    std::optional<t_member_path> path;
    const t_member_files files = files_of(*record);
    // An unknown member, empty key, storage failure, unindexed key or missing document each yields
    // an empty string.
    if (!db.isValid() || !project_with_key(db, record->key, project_key, path, error) || !path
        || !files.is_document(*path))
        return {};
    // The result is the absolute disk path of the folder that holds the project's document.
    return QFileInfo(files.disk_path(path->parent())).absoluteFilePath();
}

} // namespace standin
