/*
 * Implements the editing rules of the two library lists and the refresh that fills either list
 * from a server answer. The user list works through the account's session. Saving sends the
 * library record with exec_edit_library. Deleting unregisters the library on the server and
 * removes it locally only when that succeeds. The public list refuses edits with a message and
 * never saves. fill_library_list_from_soap first drops items whose keys are gone from the answer,
 * then adds a t_client_library for each new live record.
 */
#include "library_lists.h"

#include "model/base_account.h"
#include "model/base_server.h"
#include "model/libraries/client_library.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

#include <exception>

namespace {

void open_library_editor(t_list_of_nodes *list, t_list_able *library)
{
    // Both lists open the same library frame, wired to the list's own save and can-edit
    // operations, so what a save does depends on the list the editor was opened for.
    ui_services().open_item_editor(list, library, QStringLiteral("Tfr_library_edit"), &t_list_of_nodes::save_item_operation,
                                   &t_list_of_nodes::can_edit_operation, default_editor_rect);
}

} // namespace

t_list_client_library_user::t_list_client_library_user(t_node_able *owner_node, t_base_account *account)
    : t_list_client_library_base(true, owner_node)
    , m_account(account)
{}

bool t_list_client_library_user::account_service(std::unique_ptr<INuvel> &service) const
{
    // The order of the checks matters: the server is dereferenced only after it has been checked,
    // and the service counts only when get_service succeeded and filled it.
    return m_account && m_account->session() && m_account->server() && m_account->server()->get_service(service)
        && service;
}

bool t_list_client_library_user::can_edit(t_list_able *)
{
    return true;
}

bool t_list_client_library_user::save_item(t_list_able *item)
{
    // An item that is not a library cannot become a record, so the save reports failure without
    // calling the server.
    auto *library = qobject_cast<t_library_common_base *>(item);
    if (!library)
        return false;
    t_soap_system_library record;
    library->to_soap(record);
    try {
        std::unique_ptr<INuvel> service;
        if (!account_service(service))
            return false;
        t_soap_session &session = *m_account->session();
        // send_admin_change receives the call as a lambda; when it answers false the server
        // refused, and the library is not announced as changed.
        if (!send_admin_change(session, [&] { return service->exec_edit_library(session, record); }))
            return false; // the server's reason is shown
    } catch (const std::exception &) {
        return false; // the call routine has told the user
    }
    notify_changed(library);
    return true;
}

void t_list_client_library_user::new_item()
{
    ui_services().show_information(QStringLiteral("Use the \"New Project\" option on a \"User\" to create a new library"));
}

void t_list_client_library_user::edit_item(t_list_able *item)
{
    open_library_editor(this, item);
}

void t_list_client_library_user::delete_item(t_list_able *item)
{
    auto *library = qobject_cast<t_library_common_base *>(item);
    if (!library || !ui_services().confirm(QStringLiteral("Unregister Library : ") + library->name()))
        return;
    t_soap_system_library record;
    library->to_soap(record);
    bool unregistered = false;
    QString failure;
    try {
        std::unique_ptr<INuvel> service;
        if (!account_service(service)) {
            failure = QStringLiteral("No connection to the server.");
        } else {
            unregistered = service->exec_unregister_library(*m_account->session(), record);
            // The session's error message is taken in either case; it is shown only when
            // unregistered stays false.
            failure = m_account->session()->error_message;
        }
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!unregistered) {
        // The library is still registered: it stays, and the user learns why.
        ui_services().show_information(QStringLiteral("Could not unregister library : ") + library->name()
                                       + QStringLiteral("\r\n") + failure);
        return;
    }
    remove_item(library);
}

bool t_list_client_library_public::can_edit(t_list_able *)
{
    ui_services().show_information(
        QStringLiteral("Libraries shown within the \"system_library\" listing cannot be modified directly.\r\n"
                       "Instead, the user who created the library must modify it from their own private listing in "
                       "\"my_libraries\"."));
    return false;
}

bool t_list_client_library_public::save_item(t_list_able *)
{
    return false;
}

void t_list_client_library_public::edit_item(t_list_able *item)
{
    open_library_editor(this, item);
}

void fill_library_list_from_soap(t_list_of_nodes &list, const t_soap_array_system_library &libraries)
{
    // Stale items are removed first, so the key lookup below sees only keys still on the server,
    // and an existing object is found and kept as it is.
    list.remove_keys_not_in(libraries);
    for (int i = 0; i < libraries.length(); ++i) {
        const t_soap_system_library &record = libraries.get_item(i);
        if (record.is_deleted || list.find_key(record.key))
            continue;
        // The new library logs through the list's error handler, and its control list makes its
        // editor save through this list.
        auto library = std::make_unique<t_client_library>(list.on_error());
        library->set_control_list(&list);
        library->from_soap(record);
        list.add_item(std::move(library));
    }
}
