// The open project's source files: reading, saving, saving under a new name, new files from
// templates, importing, closing and removing.
#include "project_client.h"

#include "project_busy_guard.h"
#include "project_paths.h"
#include "source_display_name.h"

#include "model/base_app.h"
#include "model/catalogue/languages.h"
#include "tables/utility_routines.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "server/directory_class.h"
#include "server/document_class.h"
#include "server/root_account_class.h"

#include <QDateTime>
#include <QLocale>

#include <exception>

// Reads a file's text from the server once. A thrown error or a nonzero error_number shows a
// message and leaves is_loaded false, so the next call tries again. The busy check comes first, so
// even a loaded file gives false while another operation holds the project.
bool t_project_client::fetch_source(t_soap_source &file)
{
    const t_project_busy_guard busy(*this);
    if (!busy.entered())
        return false;
    if (file.is_loaded)
        return true;
    t_soap_project_file_message message;
    try {
        message.name = account().session()->name;
        new_service()->exec_read_file(message, *project_header, file, *account().group_account_info());
    } catch (const std::exception &e) {
        ui_services().show_error(QString::fromUtf8(e.what()));
        return false;
    }
    if (message.error_number != 0) {
        ui_services().show_error(QStringLiteral("Error reading file"));
        return false;
    }
    file.is_loaded = true;
    return true;
}

// Busy-guarded entry point; store_source is the unguarded body, which callers already holding the
// guard use, as new_file_from_template does.
bool t_project_client::save_source(t_soap_source &file)
{
    const t_project_busy_guard busy(*this);
    return busy.entered() && store_source(file);
}

bool t_project_client::store_source(t_soap_source &file)
{
    // A file never stored has no server name yet, so it goes through the Save As dialog instead.
    if (file.is_new)
        return store_file_as(file);
    if (!send_source(file))
        return false;
    refresh_file_caption(file); // its page drops the "*"
    return true;
}

// Sends the text only. is_modified clears and m_file_changes counts up only when the service
// reports success; a thrown error just gives false.
bool t_project_client::send_source(t_soap_source &file)
{
    t_soap_project_file_message message;
    bool saved = false;
    try {
        message.name = account().session()->name;
        saved = new_service()->exec_save_file(message, *project_header, file, *account().group_account_info());
    } catch (const std::exception &) {
        return false; // the callers report it
    }
    if (saved) {
        file.is_modified = false;
        ++m_file_changes;
    }
    return saved;
}

bool t_project_client::ask_save_source(t_soap_source &file)
{
    if (!file.is_modified)
        return true;
    // Answer 0 saves and passes on the save's result, 1 goes on without saving, and any other
    // answer cancels; callers proceed only on true.
    switch (ui_services().ask_yes_no_cancel(QStringLiteral("File Modified"),
                                            QStringLiteral("Save changes to file : ") + file.name)) {
    case 0:
        return save_source(file);
    case 1:
        return true;
    default:
        return false;
    }
}

bool t_project_client::save_file_as(t_soap_source &file)
{
    const t_project_busy_guard busy(*this);
    return busy.entered() && store_file_as(file);
}

// Opens the Save As dialog at the file's current path, and the dialog refuses names that
// is_new_file_name finds taken. The chosen server path becomes a name relative to the project
// document before the text is sent. With no root account, or when the user cancels, nothing
// changes.
bool t_project_client::store_file_as(t_soap_source &file)
{
    t_root_account *owner = root_account();
    if (!owner)
        return false;
    const QString path = resolve_relative_path(project_header->name, file.name);
    const std::unique_ptr<t_server_save_as_dialog> dialog = ui_services().create_save_as_dialog(
        owner->my_folders(), [this](const QString &name) { return is_new_file_name(name); });
    if (!dialog->execute(path))
        return false;
    file.name = relative_project_path(project_header->name, dialog->get_filename());
    file.is_new = false;
    const bool saved = send_source(file);
    // The folder view and the project flag are refreshed even when the send failed; only the
    // return value reports the failure.
    dialog->refresh_folder();
    // The flag passes through false before ending true, so it ends set by way of a change even
    // when it was already set.
    set_modified(false);
    set_modified(true);
    refresh_file_caption(file);
    return saved;
}

// Picks a template, then asks for a name through Save As, starting from a free "fileN" name. It
// stores a record with only that name, then appends a record that has the expanded template text
// under the same name and saves that too. The busy guard ends with the inner block, before the
// page opens, so the window's callbacks run under t_project_callback_scope instead.
t_soap_source *t_project_client::new_file_from_template()
{
    t_soap_source *added = nullptr;
    {
        const t_project_busy_guard busy(*this);
        if (!busy.entered())
            return nullptr;
        t_node_able *templates = catalogue_group(QStringLiteral("source_templates"));
        t_chosen_items chosen;
        if (!templates || !ui_services().choose_from_list(templates, chosen))
            return nullptr;
        const auto *source_template = qobject_cast<const t_source_template *>(chosen.selected);
        if (!source_template)
            return nullptr;
        t_soap_source chosen_name;
        chosen_name.name = make_unique_file_name(source_template->extentions());
        if (!store_file_as(chosen_name))
            return nullptr;
        added = &array_source->append();
        added->name = chosen_name.name;
        added->text = expand_source_template(source_template->text, file_title(added->name));
        if (!store_source(*added))
            ui_services().show_information(QStringLiteral("Could not save file : ") + added->name);
        set_modified(true);
    }
    // The page reads the text back from the server.
    const t_project_callback_scope callbacks(*this);
    if (m_window)
        m_window->open_new_file_page(added);
    return added;
}

QString t_project_client::make_unique_file_name(const QString &extension) const
{
    const t_directory *folder = m_owner_document ? m_owner_document->get_directory() : nullptr;
    // Counts up from 1 with no upper bound. A name is free when no live source file has that file
    // part (case ignored) and the owner document's folder has no entry by that name. Example: with
    // extension ".c" and file1.c in use, file2.c comes back.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("file") + QString::number(n) + extension;
        if (is_new_file_name(name) && !(folder && folder->list()->find_by_name(name)))
            return name;
    }
}

QString t_project_client::expand_source_template(const QString &text, const QString &title, const QDateTime &when,
                                                 const QLocale &locale)
{
    QString expanded = text;
    expanded.replace(QStringLiteral("$(file_title)"), title);
    // Every occurrence of each placeholder is replaced; month and day names come from the given
    // locale.
    expanded.replace(QStringLiteral("$(time)"), locale.toString(when, QStringLiteral("yyyy MMMM ddd dd  @ hh:mm ")));
    return expanded;
}

QString t_project_client::expand_source_template(const QString &text, const QString &title)
{
    // Uses the current time and the system locale; the four-argument form takes both as given.
    return expand_source_template(text, title, QDateTime::currentDateTime(), QLocale::system());
}

t_soap_source *t_project_client::import_files()
{
    // The guard is a temporary that is destroyed at the end of this condition, so it only tests
    // that the project is not busy; the dialog and the loop run without holding it.
    if (!t_project_busy_guard(*this).entered() || !m_file_dialog)
        return nullptr;
    if (!m_file_dialog->execute(project_folder_path(project_header->name)))
        return nullptr;
    t_soap_source *added = nullptr;
    for (int i = 0; i < m_file_dialog->get_selected_count(); ++i) {
        // Selections come back as server paths; each one becomes a name relative to the project
        // document before it is compared.
        const QString name = relative_project_path(project_header->name, m_file_dialog->get_selected_filename(i));
        bool known = false;
        // Names compare exactly here, case included, unlike is_new_file_name. Deleted records do
        // not count, so a removed file can be imported again as a new record.
        for (int j = 0; j < array_source->length() && !known; ++j)
            known = !array_source->get_item(j).is_deleted && array_source->get_item(j).name == name;
        if (known)
            continue;
        added = &array_source->append();
        added->name = name;
        ++m_file_changes;
        set_modified(false);
        set_modified(true);
        if (m_window)
            m_window->open_new_file_page(added);
    }
    // Only the last record added is returned; nullptr when every selection was already in the
    // project.
    return added;
}

bool t_project_client::close_file(t_soap_source &file)
{
    if (!ask_save_source(file))
        return false;
    if (m_window)
        m_window->close_file_page(&file);
    // Edits the user chose not to save go with the page: the text is read again next time.
    file.is_loaded = false;
    file.is_modified = false;
    return true;
}

void t_project_client::remove_file(t_soap_source *file)
{
    // Order matters: the user confirms, then close_file may ask to save. Cancelling either step
    // leaves the file as it was.
    if (!file || !ui_services().confirm(QStringLiteral("Remove file : ") + file->name) || !close_file(*file))
        return;
    // The record stays in array_source marked deleted; counting, the modified check and the name
    // checks in this file all skip it.
    file->is_deleted = true;
    ++m_file_changes;
    set_modified(true);
    if (m_window) {
        m_window->file_removed(file);
        m_window->remove_item_node(file);
    }
}

void t_project_client::open_file_page(t_soap_source &file)
{
    const t_project_callback_scope callbacks(*this);
    if (m_window)
        m_window->open_file_page(&file);
}

void t_project_client::refresh_file_caption(t_soap_source &file)
{
    if (m_window)
        m_window->refresh_file_caption(&file);
}

int t_project_client::count_files() const
{
    int count = 0;
    for (int i = 0; i < array_source->length(); ++i)
        count += array_source->get_item(i).is_deleted ? 0 : 1;
    return count;
}

bool t_project_client::any_file_modified() const
{
    for (int i = 0; i < array_source->length(); ++i) {
        const t_soap_source &file = array_source->get_item(i);
        if (!file.is_deleted && file.is_modified)
            return true;
    }
    return false;
}

bool t_project_client::is_new_file_name(const QString &name) const
{
    // Compares only each name's file part in lower case, so "sub\File1.c" blocks "file1.c".
    const QString wanted = name.toLower();
    for (int i = 0; i < array_source->length(); ++i) {
        const t_soap_source &file = array_source->get_item(i);
        if (!file.is_deleted && source_file_part(file.name).toLower() == wanted)
            return false;
    }
    return true;
}

int t_project_client::get_image_index() const
{
    return project_header->is_library ? 20 : 19;
}
