// The user's operations on a list: they reach the catalogue's server for the administrator's
// session and the service, and the windows for questions, messages and item editors.
#include "list_of_nodes.h"

#include "model/base_installed_data.h"
#include "model/base_lists.h"
#include "model/base_server.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

// The snapshot taken here is what the t_edit_guard in save_item puts back when a save does not go
// through. A null item only checks the login and snapshots nothing.
bool t_list_of_nodes::can_edit(t_list_able *item)
{
    if (admin_session()) {
        if (item)
            m_edit_start.take(*item);
        return true;
    }
    ui_services().show_information(QStringLiteral("Cannot edit, you are not logged in as administrator."));
    return false;
}

bool t_list_of_nodes::save_item(t_list_able *item)
{
    // Declared before any check, so every early return below, and an exception passing through,
    // ends with the guard putting the item back. Only accept() after the server's yes keeps the
    // edit.
    t_edit_guard edit(*this, item);
    // Without an update class the server call below would have no kind of record to modify, so the
    // save stops before anything reaches the server.
    if (item->update_class() == t_uc_unknown) {
        ui_services().show_error(QStringLiteral("Internal Error: Update class not set for this item : ") + class_name());
        return false;
    }
    if (!m_data_root) {
        ui_services().show_error(QStringLiteral("Internal Error: Installed Data Class not set for this list : ")
                                 + class_name());
        return false;
    }
    std::unique_ptr<INuvel> service;
    t_base_server *server = m_data_root->server();
    // A missing server or service returns false with no message from this method. The guard still
    // restores the item.
    if (!server || !server->get_service(service) || !service)
        return false;
    t_soap_session *session = admin_session();
    if (!session) {
        // The administrator logged out while the item was being edited.
        ui_services().show_information(QStringLiteral("Cannot edit, you are not logged in as administrator."));
        return false;
    }

    // Only the key, name and description are sent. Any other field an editor changed is not
    // committed by this base save.
    t_soap_named_item record;
    record.key = item->key();
    record.name = item->name();
    record.description = item->description();
    // The lambda captures record, service and item by reference, so it must run inside
    // send_admin_change while they are alive. A false result has already been shown to the user.
    if (!send_admin_change(*session, [&] {
            return service->exec_modify_named_item(*session, record, class_name(), item->update_class());
        }))
        return false;
    // accept() has to come before the guard is destroyed, so the snapshot is forgotten rather than
    // restored. The announcement then carries the committed state.
    edit.accept();
    notify_changed(item);
    return true;
}

// Subclasses that can create items override this. For the base, save_new_item_operation always
// answers false.
bool t_list_of_nodes::save_new_item(t_list_able *)
{
    return false;
}

void t_list_of_nodes::new_item()
{
    ui_services().show_information(QStringLiteral("You are not permitted to add a new item."));
}

// With an editor class, the window gets this list and can_edit_operation, the test that takes the
// snapshot save_item later depends on.
void t_list_of_nodes::edit_item(t_list_able *item)
{
    if (item->editor_class().isEmpty()) {
        item->show_editor(); // logs that no frame edits it
        return;
    }
    ui_services().open_item_editor(this, item, item->editor_class(), {}, &t_list_of_nodes::can_edit_operation,
                                   default_editor_rect);
}

void t_list_of_nodes::delete_item(t_list_able *)
{
    ui_services().show_information(QStringLiteral("You are not permitted to delete this item."));
}

bool t_list_of_nodes::confirm_delete(t_list_able *item)
{
    return ui_services().confirm(QStringLiteral("Delete item : ") + item->name());
}

// Each link of the chain may be missing. Any gap means no administrator session, not an error.
t_soap_session *t_list_of_nodes::admin_session() const
{
    if (!m_data_root || !m_data_root->server() || !m_data_root->server()->logins())
        return nullptr;
    return m_data_root->server()->logins()->get_admin_session();
}

// The out-parameters are filled as far as the steps got. service can already be set when the
// answer is false because no session or factory was found, and record is set only on true.
bool t_list_of_nodes::new_soap_item(std::unique_ptr<t_soap_named_item> &record, t_soap_session *&session,
                                    std::unique_ptr<INuvel> &service)
{
    if (!m_data_root) {
        ui_services().show_error(QStringLiteral("Internal Error: Installed Data Class not set for this list : ")
                                 + class_name());
        return false;
    }
    t_base_server *server = m_data_root->server();
    // Unlike save_item, an exception from get_service is caught here and turned into false.
    try {
        if (!server || !server->get_service(service) || !service)
            return false;
    } catch (const std::exception &) {
        return false; // the call routine has reported it already
    }
    session = admin_session();
    if (!session) {
        ui_services().show_information(QStringLiteral("Cannot add item, no admin login detected."));
        return false;
    }
    if (!m_soap_class) {
        ui_services().show_information(QStringLiteral("Internal Error: Soap class for this item is not set."));
        return false;
    }
    record = m_soap_class();
    return true;
}

t_list_of_nodes::t_edit_guard::t_edit_guard(t_list_of_nodes &list, t_list_able *item)
    : m_list(list)
    , m_item(item)
{}

// Being a destructor, this runs on every exit from save_item. On success the start is dropped so
// that no later guard can restore it.
t_list_of_nodes::t_edit_guard::~t_edit_guard()
{
    if (!m_list.m_edit_start.is_of(m_item))
        return; // saved without an editor: nothing to go back to
    // A refused item stays in its editor, which may try again: the start is kept.
    if (m_accepted)
        m_list.m_edit_start.forget();
    else
        m_list.m_edit_start.restore();
}

bool t_list_of_nodes::send_admin_change(t_soap_session &session, const std::function<bool()> &send)
{
    session.error_number = 0;
    session.error_message.clear();
    if (send())
        return true;
    // A refusal is shown as information, not as an error. The caller only gets false.
    ui_services().show_information(session.error_message.isEmpty()
                                       ? QStringLiteral("The server did not accept the change.")
                                       : session.error_message);
    return false;
}

// These static forms fit the function shape the editor windows take while still calling the
// virtual methods, so a subclass override runs. A null list answers false.
bool t_list_of_nodes::can_edit_operation(t_list_able *item, t_list_of_nodes *list)
{
    return list && list->can_edit(item);
}

bool t_list_of_nodes::save_item_operation(t_list_able *item, t_list_of_nodes *list)
{
    return list && list->save_item(item);
}

bool t_list_of_nodes::save_new_item_operation(t_list_able *item, t_list_of_nodes *list)
{
    return list && list->save_new_item(item);
}
