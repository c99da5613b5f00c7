/*
 * Runs the administrator's create and save round trip for catalogue lists. Each operation gets a
 * fresh record, session and service from new_soap_item and sends the list's send_update through
 * send_admin_change. Only on success does the item take the server's record through
 * set_key_and_notify.
 */
#include "admin_edited_list.h"

#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

bool t_admin_edited_list::save_item(t_list_able *item)
{
    // accept() is reached only after the server took the update, so every early return leaves the
    // guard unaccepted.
    t_edit_guard edit(*this, item);
    std::unique_ptr<t_soap_named_item> record;
    t_soap_session *session = nullptr;
    std::unique_ptr<INuvel> service;
    if (!new_soap_item(record, session, service))
        return false;
    // An empty key would leave the server to guess the link, or break it.
    const QString missing = missing_link(*item);
    if (!missing.isEmpty()) {
        ui_services().show_information(QStringLiteral("Cannot save item, it has no %1 : ").arg(missing) + item->name());
        return false;
    }
    item->copy_to_soap(*record);
    if (!send_admin_change(*session, [&] { return send_update(*service, *session, *record, ra_update); }))
        return false;
    edit.accept();
    set_key_and_notify(*record, item);
    return true;
}

void t_admin_edited_list::new_item()
{
    std::unique_ptr<t_soap_named_item> record;
    t_soap_session *session = nullptr;
    std::unique_ptr<INuvel> service;
    if (!new_soap_item(record, session, service))
        return;
    // The server makes the record first; the local item is built only after that succeeds, so a
    // refusal adds nothing to the list.
    if (!send_admin_change(*session, [&] { return send_update(*service, *session, *record, ra_create); }))
        return;
    std::unique_ptr<t_list_able> item = make_item();
    item->set_control_list(this);
    // The key comes from the server's record and is set before add_item, so the list receives an
    // item that already carries it.
    set_key_and_notify(*record, item.get());
    t_list_able *added = add_item(std::move(item));
    edit_item(added);
}

void t_admin_edited_list::edit_item(t_list_able *item)
{
    ui_services().open_item_editor(this, item, item->editor_class(), &t_list_of_nodes::save_item_operation,
                                   &t_list_of_nodes::can_edit_operation, default_editor_rect);
}

void copy_named_fields(const t_list_able &item, t_soap_named_item &record)
{
    record.key = item.key();
    record.name = item.name();
    record.description = item.description();
}
