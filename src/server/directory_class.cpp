/*
 * Models an account's folder tree on its server. Each t_directory owns a t_list_directory of
 * sub-folders and documents, filled lazily from the server's listings by read_folders and
 * read_documents, and read again after a refresh clears their flags. Paths are built by walking
 * parent lists up to the root folder and joining names with "\". Creating a folder or renaming an
 * entry asks the server first, and the local tree changes only when the server accepts. Names from
 * the server that are not plain file names are never added, and entries in use as open projects
 * survive a listing that drops them.
 */
#include "directory_class.h"

#include "document_class.h"
#include "refused_names.h"
#include "root_account_class.h"
#include "server_class.h"

#include "tables/quorbix_error.h"
#include "tables/utility_routines.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

#include <exception>
#include <functional>
#include <type_traits>

namespace {

// The names the server gave for entries of `folder` that are no plain names (they would reach
// outside the folder once joined to a path): left out, and logged in one line.
void log_refused_names(const t_directory &folder, const t_refused_names &refused)
{
    if (refused.empty())
        return;
    // One name gives a sentence naming it; two or more give the count followed by all the names.
    if (refused.count() == 1) {
        folder.log(QStringLiteral("The server named an entry %1 in \"%2\"; it is no plain name and is left out.")
                       .arg(refused.names_text(), folder.name()));
        return;
    }
    folder.log(QStringLiteral("The server named %1 entries in \"%2\" that are no plain names; they are left out: %3.")
                   .arg(refused.count())
                   .arg(folder.name(), refused.names_text()));
}

// These functions connect editor windows to the list. Each checks that the list and item have the
// expected types before renaming, and a wrong type gives false with no server call. always allows
// every edit.
bool rename_folder_operation(t_list_able *item, t_list_of_nodes *list)
{
    auto *folders = qobject_cast<t_list_directory *>(list);
    auto *folder = qobject_cast<t_directory *>(item);
    return folders && folder && folders->rename_folder(folder);
}

bool rename_document_operation(t_list_able *item, t_list_of_nodes *list)
{
    auto *folders = qobject_cast<t_list_directory *>(list);
    auto *document = qobject_cast<t_document *>(item);
    return folders && document && folders->rename_document(document);
}

bool always(t_list_able *, t_list_of_nodes *)
{
    return true;
}

} // namespace

t_directory::t_directory(t_log_callback log_handler, const QString &name)
    : t_base_directory(std::move(log_handler), name)
{
    // The editor class name selects the window used to edit a folder.
    set_editor_class(QStringLiteral("Tfr_directory_edit"));
    auto entries = std::make_unique<t_list_directory>(this);
    entries->set_on_error(this->log_handler());
    // Every folder installs its own entry list at construction, which list() and count() rely on.
    set_sub_list(std::move(entries));
}

t_directory::~t_directory() = default;

std::unique_ptr<t_directory> t_directory::create_root_directory(t_log_callback log_handler, t_root_account *account)
{
    auto folder = std::make_unique<t_directory>(std::move(log_handler), QStringLiteral("my_folders"));
    folder->set_account(account);
    // is_root ends the upward walk in location().
    folder->is_root = true;
    return folder;
}

QString t_directory::location() const
{
    QString text;
    const t_directory *current = this;
    // Walks up through each parent list's owner folder until it reaches the root, putting each
    // name in front of the text. For demo inside projects: "demo\" then "projects\demo\", and chop
    // gives "projects\demo". The root adds nothing, so its own location is empty.
    while (!current->is_root) {
        text = current->name() + QLatin1Char('\\') + text;
        const t_base_list_directory *list = current->parent_list();
        // A broken chain throws rather than return a partial path; callers such as read_entries
        // catch it.
        if (!list)
            throw t_error(QStringLiteral("internal directory error 1, ") + name() + QStringLiteral(" -> ") + text);
        current = qobject_cast<const t_directory *>(list->owner_folder());
        if (!current)
            throw t_error(QStringLiteral("internal directory error 2, ") + name() + QStringLiteral(" -> ") + text);
    }
    // chop on the root's empty text leaves it empty.
    text.chop(1); // the trailing "\" (nothing for the top folder)
    return text;
}

QString t_directory::join_path(const QString &location, const QString &name)
{
    // An empty location gives a leading "\": "" and "blink.c" give "\blink.c".
    return location + QLatin1Char('\\') + name;
}

QString t_directory::sub_folder_location(const QString &name) const
{
    // Below the root the result is the bare name; elsewhere it is the location, "\" and the name.
    return is_root ? name : join_path(location(), name);
}

t_list_directory *t_directory::list() const
{
    // static_cast relies on the constructor having installed a t_list_directory.
    return static_cast<t_list_directory *>(sub_list());
}

t_root_account *t_directory::root_account() const
{
    return qobject_cast<t_root_account *>(account());
}

int t_directory::count() const
{
    return list()->count();
}

void t_directory::read_subs()
{
    // Folders are read before documents; each read returns at once if its flag is already set.
    read_folders();
    read_documents();
}

namespace {

// One reading of one kind of a folder's entries, once until a refresh clears `read_flag`: the
// server's listing of the folder, then the entries of that kind that it no longer lists leave
// (those `may_go` allows), then each listed name that is a plain name and not there yet comes
// in. Leaving before coming lets a name whose letter case changed on the server show at once.
// A failed reading, also one without a list, is logged through the server; the entries stay.
template <class Listing, class Entry>
void read_entries(t_directory &folder, bool &read_flag,
                  const std::function<std::unique_ptr<Listing>(INuvel &, t_root_account &, const QString &)> &fetch,
                  const std::function<bool(const t_list_able *)> &may_go, const std::function<void(const Entry &)> &add)
{
    // Tells the two instantiations apart only for the log line and the wording of the missing-list
    // error.
    constexpr bool reads_folders = std::is_same_v<Entry, t_soap_nuvel_folder>;
    if (read_flag)
        return;
    // The flag is set before the server call, so a failed read is not retried until a refresh
    // clears it.
    read_flag = true;
    t_root_account *account = folder.root_account();
    if (!account)
        return; // a folder outside any account's tree has nothing to read
    try {
        const QString path = folder.location();
        if (reads_folders)
            folder.log(QStringLiteral("Reading Directory : ") + path);
        const std::unique_ptr<Listing> listing = fetch(*account->klient_server()->new_service(), *account, path);
        if (!listing)
            throw t_error(QStringLiteral("The server sent no %1 list for \"%2\".")
                              .arg(reads_folders ? QStringLiteral("folder") : QStringLiteral("document"), path));
        // may_go decides which unlisted entries may leave; an entry it rejects stays even though
        // the server no longer lists it.
        folder.list()->remove_names_not_in(*listing, may_go);
        t_refused_names refused;
        for (int i = 0; i < listing->length(); ++i) {
            // Names already present are added again without harm, because add_directory and
            // add_document return null when the name exists, keeping the existing object.
            if (is_plain_file_name(listing->get_item(i).name))
                add(listing->get_item(i));
            else
                refused.add(listing->get_item(i).name);
        }
        log_refused_names(folder, refused);
    } catch (const std::exception &e) {
        account->klient_server()->log(QString::fromUtf8(e.what()));
    }
}

} // namespace

void t_directory::read_folders()
{
    read_entries<t_soap_array_nuvel_folder, t_soap_nuvel_folder>(
        *this, read_flag_1,
        [](INuvel &service, t_root_account &account, const QString &path) {
            // The path is the folder's location, so the root folder asks with an empty path.
            return service.exec_get_array_nuvel_folder(*account.session(), path, *account.group_account_info());
        },
        [](const t_list_able *item) {
            // A folder that holds a project in use stays, whatever the server says.
            const auto *folder = qobject_cast<const t_directory *>(item);
            // Only folders that hold no open document may leave; a document item gives false, so a
            // folder read never removes documents.
            return folder && !folder->holds_open_document();
        },
        [this](const t_soap_nuvel_folder &entry) {
            // An existing folder with this name is kept as it is, with its entries and read flags.
            list()->add_directory(entry.name, entry.is_system_shortcut, entry.directory_type);
        });
}

void t_directory::read_documents()
{
    read_entries<t_soap_array_nuvel_document, t_soap_nuvel_document>(
        *this, read_flag_2,
        [](INuvel &service, t_root_account &account, const QString &path) {
            return service.exec_get_array_nuvel_document(*account.session(), path, QString(),
                                                         *account.group_account_info());
        },
        [](const t_list_able *item) {
            // A document open as a project stays, whatever the server says.
            const auto *document = qobject_cast<const t_document *>(item);
            // Only closed documents may leave; a folder item gives false, so a document read never
            // removes folders.
            return document && !document->is_open;
        },
        [this](const t_soap_nuvel_document &entry) { list()->add_document(entry.name, this); });
}

void t_directory::clear_subs()
{
    list()->clear_all();
}

t_directory *t_directory::create_sub_directory(const QString &name)
{
    t_root_account *account = root_account();
    const QString path = join_path(location(), name);
    bool created = false;
    // created stays false when there is no account or the call throws, so the account used further
    // down is always non-null.
    try {
        created = account && account->klient_server()->new_service()->exec_create_nuvel_folder(
                                 *account->session(), path, *account->group_account_info());
    } catch (const std::exception &e) {
        log(QString::fromUtf8(e.what()));
    }
    // A refusal and a failed call both show the same message; only a failed call also logs its
    // exception text.
    if (!created) {
        ui_services().show_information(QStringLiteral("Server refused to create directory : ") + path);
        return nullptr;
    }
    // The local folder is added only after the server reports success, and it takes the server's
    // log handler.
    return list()->add_directory_node(std::make_unique<t_directory>(account->klient_server()->log_handler(), name));
}

bool t_directory::name_is_free(const QString &name) const
{
    // The name must be unused in this list and also a valid dotted name.
    return !list()->find_by_name(name) && is_valid_dotted_name(name);
}

bool t_directory::holds_open_document() const
{
    // Searches depth-first and stops at the first open document. It only sees entries already
    // read, so folders never read count as holding none.
    for (int i = 0; i < count(); ++i) {
        const t_list_able *entry = list()->item(i);
        if (const auto *document = qobject_cast<const t_document *>(entry); document && document->is_open)
            return true;
        if (const auto *folder = qobject_cast<const t_directory *>(entry); folder && folder->holds_open_document())
            return true;
    }
    return false;
}

// The owner folder is passed twice to the base list.
t_list_directory::t_list_directory(t_directory *owner_folder)
    : t_base_list_directory(true, owner_folder, owner_folder)
{}

t_directory *t_list_directory::folder() const
{
    return static_cast<t_directory *>(owner_folder());
}

bool t_list_directory::can_edit(t_list_able *)
{
    return true;
}

bool t_list_directory::save_item(t_list_able *item)
{
    if (auto *folder = qobject_cast<t_directory *>(item))
        return rename_folder(folder);
    if (auto *document = qobject_cast<t_document *>(item))
        return rename_document(document);
    return false;
}

bool t_list_directory::save_new_item(t_list_able *item)
{
    // The item's new_name becomes the folder's name; the result is true only when the server
    // created the folder.
    return folder()->create_sub_directory(item->new_name()) != nullptr;
}

void t_list_directory::new_item()
{
    // The window edits a provisional folder; the folder the server makes is a new object.
    t_directory provisional(on_error(), QStringLiteral("untitled"));
    // The provisional folder exists only on the stack while the dialog runs, attached to this
    // list; it is destroyed on return.
    provisional.set_parent_list(this);
    ui_services().new_item_dialog(this, &provisional, QStringLiteral("Tfr_directory_edit"), &save_new_item_operation);
}

void t_list_directory::edit_item(t_list_able *item)
{
    // An item that is neither a folder nor a document opens no editor.
    if (qobject_cast<t_directory *>(item))
        ui_services().open_item_editor(this, item, QStringLiteral("Tfr_directory_edit"), &rename_folder_operation,
                                       &always, default_editor_rect);
    else if (qobject_cast<t_document *>(item))
        ui_services().open_item_editor(this, item, QStringLiteral("Tfr_document_edit"), &rename_document_operation,
                                       &always, default_editor_rect);
}

// Deleting from this list does nothing.
void t_list_directory::delete_item(t_list_able *) {}

t_directory *t_list_directory::add_directory(const QString &name, bool is_system_shortcut,
                                             t_soap_directory_type directory_type)
{
    // A duplicate gives null and changes nothing; read_entries relies on this to skip entries
    // already present.
    if (find_by_name(name))
        return nullptr;
    auto folder = std::make_unique<t_directory>(on_error(), name);
    folder->is_system_shortcut = is_system_shortcut;
    folder->directory_type = directory_type;
    return add_directory_node(std::move(folder));
}

t_document *t_list_directory::add_document(const QString &name, t_directory *folder)
{
    if (find_by_name(name))
        return nullptr;
    return add_document_node(std::make_unique<t_document>(on_error(), name), folder);
}

t_directory *t_list_directory::add_directory_node(std::unique_ptr<t_directory> folder)
{
    folder->set_parent_list(this);
    // The new folder takes the account of this list's folder, so root_account() and server calls
    // work below it.
    folder->set_account(this->folder()->account());
    folder->set_control_list(this);
    return add_item(std::move(folder));
}

t_document *t_list_directory::add_document_node(std::unique_ptr<t_document> document, t_directory *folder)
{
    // A document is linked to the folder passed in, not derived from this list.
    document->set_directory(folder);
    document->set_control_list(this);
    return add_item(std::move(document));
}

void t_list_directory::clear_all()
{
    // Goes backwards so removing an item does not shift items still to be visited; each sub-folder
    // is emptied before it is removed, so the deepest entries go first.
    for (int i = count() - 1; i >= 0; --i) {
        if (auto *folder = qobject_cast<t_directory *>(item(i)))
            folder->clear_subs();
        remove_item(item(i));
    }
}

bool t_list_directory::rename_folder(t_directory *folder)
{
    // The old path is taken from location() while the folder still has its old name.
    return rename_entry(folder, folder->location(), true);
}

bool t_list_directory::rename_document(t_document *document)
{
    // This check comes before any server call, so an open project is never renamed on the server.
    if (document->is_open) {
        ui_services().show_information(QStringLiteral("The project \"%1\" is open; close it before renaming it.")
                                           .arg(document->name()));
        return false;
    }
    return rename_entry(document, document->server_path(), false);
}

bool t_list_directory::rename_entry(t_list_able *item, const QString &old_path, bool is_folder)
{
    t_root_account *account = folder()->root_account();
    if (!account)
        return false;
    const QString new_name = item->new_name();
    // renamed is whatever session_call returns for the server's rename; the chosen call depends on
    // is_folder.
    const bool renamed = account->session_call([&](INuvel &service, t_soap_session &session) {
        return is_folder ? service.exec_rename_nuvel_folder(session, old_path, new_name, *account->group_account_info())
                         : service.exec_rename_document(session, old_path, new_name, *account->group_account_info());
    });
    if (!renamed)
        return false;
    // The local name changes only after the server agreed; notify_changed lets views of the list
    // show the new name.
    item->set_name(new_name);
    notify_changed(item);
    return true;
}
