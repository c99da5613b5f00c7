// The account store's member folders, documents and projects.
#include "account_store.h"
#include "project_document.h"
#include "record_json.h"

#include "standin/catalogue/fixture_catalogue.h"
#include "standin/common/wire_values.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace standin {
namespace {

const QString project_suffix = QStringLiteral(".project");

// The project base's part of that name, replaced by `value` (renamed to the part's name).
void put_part(t_wire_node &project_base, const std::string &name, t_wire_node value)
{
    value.name = name;
    if (t_wire_node *part = project_base.child(name))
        *part = std::move(value);
    else
        project_base.add(std::move(value));
}

QString header_name(const t_wire_node &project_base)
{
    return text_field(project_base.record_field("project_header"), "name");
}

struct t_project_on_disk
{
    t_member_path path;
    t_project_document document;
};

// Every project document of the member that this server can read, in path order.
QList<t_project_on_disk> projects_on_disk(const t_member_files &files)
{
    QList<t_project_on_disk> projects;
    const QString top = QFileInfo(files.top()).absoluteFilePath();
    QDirIterator it(top, {QStringLiteral("*.project")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        t_project_on_disk project;
        QString reason;
        QByteArray bytes;
        const QString relative = file.mid(top.size() + 1);
        if (relative.contains(QLatin1Char('\\'))
            || !t_member_path::parse(QString(relative).replace(QLatin1Char('/'), QLatin1Char('\\')), project.path, reason)
            || !files.read(project.path, bytes, reason) || !read_project_document(bytes, project.document, reason))
            continue;
        projects.append(std::move(project));
    }
    std::sort(projects.begin(), projects.end(),
              [](const t_project_on_disk &a, const t_project_on_disk &b) { return a.path.text() < b.path.text(); });
    return projects;
}

// Where a place is once the entry at `from` (it or a folder above it) has moved to `to`.
t_member_path moved_place(const t_member_path &place, const t_member_path &from, const t_member_path &to)
{
    if (!place.starts_with(from))
        return place;
    t_member_path result = to;
    for (qsizetype i = from.parts().size(); i < place.parts().size(); ++i)
        result = result.child(place.parts().at(i));
    return result;
}

// A project names its sources relative to its own folder. Moving an entry must leave every
// source that a project lists where the project's name for it leads; otherwise the project
// loses the file. `refusal` names the first file that would be lost and its project.
bool move_keeps_project_sources(const t_member_files &files, const t_member_path &from, const t_member_path &to,
                                QString &refusal)
{
    for (const t_project_on_disk &project : projects_on_disk(files)) {
        const t_member_path project_after = moved_place(project.path, from, to);
        for (const t_wire_node &source : project.document.sources.children) {
            const QString name = text_field(&source, "name");
            t_member_path place;
            t_member_path place_after;
            QString reason;
            if (bool_field(&source, "is_deleted") || !t_member_path::resolve_relative(project.path, name, place, reason)
                || (t_member_path::resolve_relative(project_after, name, place_after, reason)
                    && place_after == moved_place(place, from, to)))
                continue;
            QString title = project.path.name();
            title.chop(project_suffix.size());
            refusal = QStringLiteral("%1 is a file of project %2; remove it from the project first")
                          .arg(place.name(), title);
            return false;
        }
    }
    return true;
}

} // namespace

bool t_account_store::parse_path(const QString &text, t_member_path &path, t_store_error &error) const
{
    QString reason;
    if (t_member_path::parse(text, path, reason))
        return true;
    error.set(store_error::path_refused, reason);
    return false;
}

bool t_account_store::project_path(const QString &text, t_member_path &path, t_store_error &error) const
{
    if (!parse_path(text, path, error))
        return false;
    if (path.is_top() || !path.name().endsWith(project_suffix, Qt::CaseInsensitive)) {
        error.set(store_error::invalid_input,
                  QStringLiteral("\"%1\" is not a project document: its name must end in \".project\".").arg(text));
        return false;
    }
    return true;
}

bool t_account_store::source_path(const QString &project_path_text, const QString &source_name, t_member_path &path,
                                  t_store_error &error) const
{
    t_member_path project;
    if (!parse_path(project_path_text, project, error))
        return false;
    QString reason;
    if (t_member_path::resolve_relative(project, source_name, path, reason))
        return true;
    error.set(store_error::path_refused, reason);
    return false;
}

bool t_account_store::list_folders(const QString &session_id, const QString &path_text, QStringList &names,
                                   t_store_error &error) const
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path path;
    if (!member || !parse_path(path_text, path, error))
        return false;
    QString reason;
    if (files_of(*member).list_folders(path, names, reason))
        return true;
    error.set(store_error::file_refused, reason);
    return false;
}

bool t_account_store::list_documents(const QString &session_id, const QString &path_text, const QString &mask,
                                     QList<t_document_entry> &documents, t_store_error &error) const
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path path;
    if (!member || !parse_path(path_text, path, error))
        return false;
    QString reason;
    if (files_of(*member).list_documents(path, mask, documents, reason))
        return true;
    error.set(store_error::file_refused, reason);
    return false;
}

bool t_account_store::create_folder(const QString &session_id, const QString &path_text, t_store_error &error)
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path path;
    if (!member || !parse_path(path_text, path, error))
        return false;
    t_member_files files = files_of(*member);
    QString reason;
    if (files.create_folder(path, reason))
        return true;
    error.set(store_error::file_refused, reason);
    return false;
}

bool t_account_store::rename_folder(const QString &session_id, const QString &old_path, const QString &new_name,
                                    t_store_error &error)
{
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
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path from;
    if (!member || !parse_path(old_path, from, error))
        return false;
    // The new name is normally a bare name in the same folder; a path names the new place.
    t_member_path to;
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
    t_member_files files = files_of(*member);
    QString reason;
    if (!move_keeps_project_sources(files, from, to, reason)) {
        error.set(store_error::not_allowed, reason);
        return false;
    }
    if (!files.rename(from, to, is_folder, reason)) {
        error.set(store_error::file_refused, reason);
        return false;
    }
    std::lock_guard projects_lock(m_projects_mutex);
    index_member_projects(*member);
    return true;
}

bool t_account_store::read_source(const QString &session_id, const QString &project_path_text,
                                  const QString &source_name, QByteArray &text, t_store_error &error) const
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path path;
    if (!member || !source_path(project_path_text, source_name, path, error))
        return false;
    QString reason;
    if (files_of(*member).read(path, text, reason))
        return true;
    error.set(store_error::not_found, reason);
    return false;
}

bool t_account_store::save_source(const QString &session_id, const QString &project_path_text,
                                  const QString &source_name, const QByteArray &text, t_store_error &error)
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path path;
    if (!member || !source_path(project_path_text, source_name, path, error))
        return false;
    if (path.name().endsWith(project_suffix, Qt::CaseInsensitive)) {
        error.set(store_error::not_allowed, QStringLiteral("A project document is saved with its project."));
        return false;
    }
    t_member_files files = files_of(*member);
    QString reason;
    if (files.write(path, text, reason))
        return true;
    error.set(store_error::file_refused, reason);
    return false;
}

bool t_account_store::default_project_folder(const QString &session_id, QString &folder, QString &title,
                                             t_store_error &error) const
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    if (!member)
        return false;
    const t_member_files files = files_of(*member);
    folder = QStringLiteral("\\");
    for (int n = 1;; ++n) {
        title = QStringLiteral("project%1").arg(n);
        if (files.entry_named(t_member_path(), title).isEmpty())
            return true;
    }
}

bool t_account_store::create_project_from_template(const QString &session_id, const QString &folder_path,
                                                   const QString &title, const QString &template_key,
                                                   QString &document_path, t_store_error &error)
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path folder;
    if (!member || !parse_path(folder_path, folder, error))
        return false;
    QString reason;
    if (!t_member_path::is_acceptable_name(title + project_suffix, reason)) {
        error.set(store_error::invalid_input, QStringLiteral("The title \"%1\" is not allowed: %2.").arg(title, reason));
        return false;
    }
    t_fixture_project_template project_template;
    if (!m_catalogue.project_template(template_key, project_template)) {
        error.set(store_error::not_found, QStringLiteral("There is no project template \"%1\".").arg(template_key));
        return false;
    }
    t_member_files files = files_of(*member);
    const t_member_path document = folder.child(title + project_suffix);
    if (!files.entry_named(folder, document.name()).isEmpty()) {
        error.set(store_error::already_exists, QStringLiteral("\"%1\" exists already.").arg(shown_path(document)));
        return false;
    }
    // The project document and the template's files the folder lacks, all or none.
    qsizetype new_files = 1;
    for (const t_fixture_file &file : project_template.files)
        new_files += t_member_path::is_acceptable_name(file.name, reason) && files.entry_named(folder, file.name).isEmpty();
    if (!files.has_room_for_documents(folder, new_files, reason) || !files.make_folders(folder, reason)) {
        error.set(store_error::file_refused, reason);
        return false;
    }

    t_wire_node base = empty_value("t_soap_project_base", "a_project_base", t_empty_lists::kept);
    t_wire_node &header = *base.child("project_header");
    set_text_field(header, "name", document.text());
    set_text_field(header, "description", project_template.description);
    const QMap<QString, QString> file_set = m_catalogue.find_row(QStringLiteral("computer_language_initial_files.xml"),
                                                                 QStringLiteral("COMPUTER_LANGUAGE_INITIAL_FILES_KEY"),
                                                                 project_template.key);
    header.set_bool_field("is_library",
                          file_set.value(QStringLiteral("MAKE_EXE")).startsWith(QLatin1Char('F'), Qt::CaseInsensitive));
    t_wire_node &language = *header.child("object_field_computer_language");
    const QMap<QString, QString> language_row = m_catalogue.find_row(
        QStringLiteral("computer_language.xml"), QStringLiteral("COMPUTER_LANGUAGE_KEY"), project_template.language_key);
    set_text_field(language, "key", project_template.language_key);
    set_text_field(language, "name", language_row.value(QStringLiteral("NAME"), project_template.language_key));
    language.set_bool_field("is_valid", !language_row.isEmpty());

    t_wire_node &sources = *base.child("array_source");
    for (const t_fixture_file &file : project_template.files) {
        if (!t_member_path::is_acceptable_name(file.name, reason))
            continue;
        const t_member_path place = folder.child(file.name);
        // A file the member already has there is kept as it is.
        if (files.entry_named(folder, file.name).isEmpty() && !files.write(place, file.text.toUtf8(), reason)) {
            error.set(store_error::file_refused, reason);
            return false;
        }
        t_wire_node source = empty_value("t_soap_source", "item", t_empty_lists::kept);
        set_text_field(source, "key", QUuid::createUuid().toString());
        source.set_int32_field("position", static_cast<int>(sources.children.size()));
        set_text_field(source, "name", file.name);
        sources.add(std::move(source));
    }
    if (!write_project(*member, document, base, true, error))
        return false;
    document_path = document.text();
    return true;
}

bool t_account_store::write_project(const t_member_record &member, const t_member_path &path,
                                    t_wire_node &project_base, bool new_key, t_store_error &error)
{
    t_member_files files = files_of(member);
    t_project_document document = project_document_from(project_base);
    QString key = new_key ? QString() : document.key();
    QByteArray existing_bytes;
    t_project_document existing;
    QString reason;
    if (!new_key && files.read(path, existing_bytes, reason) && read_project_document(existing_bytes, existing, reason)
        && !existing.key().isEmpty()) {
        key = existing.key(); // the server keeps a project's key for its whole life
    } else if (std::lock_guard projects_lock(m_projects_mutex); !key.isEmpty() && m_projects.contains(key)) {
        key.clear(); // another project has it
    }
    if (key.isEmpty())
        key = QUuid::createUuid().toString();
    set_text_field(document.header, "key", key);
    set_text_field(document.header, "name", path.text());
    if (!files.write(path, project_document_bytes(document), reason)) {
        error.set(store_error::file_refused, reason);
        return false;
    }
    if (t_wire_node *header = project_base.child("project_header"); header && !header->nil)
        set_text_field(*header, "key", key);
    std::lock_guard projects_lock(m_projects_mutex);
    m_projects.insert(key, {member.key, path});
    return true;
}

bool t_account_store::open_project(const QString &session_id, t_wire_node &project_base, t_store_error &error)
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    const QString requested = header_name(project_base);
    t_member_path path;
    if (!member || !project_path(requested, path, error))
        return false;
    t_member_files files = files_of(*member);
    QByteArray bytes;
    t_project_document document;
    QString reason;
    if (!files.is_document(path)) {
        error.set(store_error::project_missing,
                  QStringLiteral("The project document \"%1\" does not exist.").arg(shown_path(path)));
        return false;
    }
    if (!files.read(path, bytes, reason) || !read_project_document(bytes, document, reason)) {
        error.set(store_error::project_damaged, reason);
        return false;
    }
    if (document.key().isEmpty()) {
        t_wire_node stored = empty_value("t_soap_project_base", "project_base", t_empty_lists::kept);
        put_part(stored, "project_header", document.header);
        put_part(stored, "array_target", document.targets);
        put_part(stored, "array_source", document.sources);
        if (!write_project(*member, path, stored, true, error))
            return false;
        document.header = *stored.child("project_header");
    }
    {
        std::lock_guard projects_lock(m_projects_mutex);
        m_projects.insert(document.key(), {member->key, path});
    }

    set_text_field(document.header, "name", requested);
    for (t_wire_node &source : document.sources.children) {
        t_member_path place;
        QByteArray text;
        const bool found = t_member_path::resolve_relative(path, text_field(&source, "name"), place, reason)
                           && files.read(place, text, reason);
        source.child("text")->raw = text.toStdString(); // the bytes as they are on disk
        source.set_bool_field("is_loaded", found);
        source.set_bool_field("is_missing", !found);
        source.set_bool_field("is_modified", false);
    }
    put_part(project_base, "project_header", std::move(document.header));
    put_part(project_base, "array_target", std::move(document.targets));
    put_part(project_base, "array_source", std::move(document.sources));
    return true;
}

bool t_account_store::save_project(const QString &session_id, t_wire_node &project_base, t_store_error &error)
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path path;
    if (!member || !project_path(header_name(project_base), path, error))
        return false;
    return write_project(*member, path, project_base, false, error);
}

bool t_account_store::save_project_as(const QString &session_id, const QString &new_path, t_wire_node &project_base,
                                      t_store_error &error)
{
    const auto access = member_access(session_id, error);
    const t_member_record *member = access ? &access->member : nullptr;
    t_member_path target;
    if (!member || !project_path(new_path, target, error))
        return false;
    t_member_files files = files_of(*member);
    if (!files.entry_named(target.parent(), target.name()).isEmpty()) {
        error.set(store_error::already_exists, QStringLiteral("\"%1\" exists already.").arg(shown_path(target)));
        return false;
    }
    // The sources go along when the project moves to another folder; files already there stay.
    t_member_path old_path;
    QString reason;
    const bool has_old = t_member_path::parse(header_name(project_base), old_path, reason) && !old_path.is_top();
    QList<std::pair<t_member_path, t_member_path>> copies;
    if (const t_wire_node *sources = project_base.child("array_source"); has_old && sources) {
        for (const t_wire_node &source : sources->children) {
            t_member_path from;
            t_member_path to;
            const QString name = text_field(&source, "name");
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
        if (destinations.indexOf(folder) == i
            && !files.has_room_for_documents(folder, destinations.count(folder), reason)) {
            error.set(store_error::file_refused, reason);
            return false;
        }
    }
    for (const auto &[from, to] : copies) {
        QByteArray text;
        if (!files.read(from, text, reason))
            continue;
        if (!files.write(to, text, reason)) {
            error.set(store_error::file_refused, reason);
            return false;
        }
    }
    if (!write_project(*member, target, project_base, true, error))
        return false;
    if (t_wire_node *header = project_base.child("project_header"); header && !header->nil)
        set_text_field(*header, "name", target.text());
    return true;
}

void t_account_store::index_member_projects(const t_member_record &member) const
{
    for (auto it = m_projects.begin(); it != m_projects.end();) {
        if (it.value().member_key == member.key)
            it = m_projects.erase(it);
        else
            ++it;
    }
    for (const t_project_on_disk &project : projects_on_disk(files_of(member))) {
        if (!project.document.key().isEmpty() && !m_projects.contains(project.document.key()))
            m_projects.insert(project.document.key(), {member.key, project.path});
    }
}

QString t_account_store::project_folder(const t_member_view &member, const QString &project_key) const
{
    std::optional<t_member_record> record;
    {
        std::shared_lock lock(m_mutex);
        if (const t_member_record *found = m_state.member_by_key(member.member_key))
            record = *found;
    }
    if (!record || project_key.isEmpty())
        return {};
    std::lock_guard projects_lock(m_projects_mutex);
    auto place = m_projects.constFind(project_key);
    const t_member_files files = files_of(*record);
    if (place == m_projects.cend() || place->member_key != record->key || !files.is_document(place->document)) {
        // Documents may have been moved by hand: look again before giving up.
        index_member_projects(*record);
        place = m_projects.constFind(project_key);
        if (place == m_projects.cend() || place->member_key != record->key)
            return {};
    }
    return QFileInfo(files.disk_path(place->document.parent())).absoluteFilePath();
}

} // namespace standin
