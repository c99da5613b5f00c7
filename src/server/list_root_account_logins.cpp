/*
 * Implements the list of logins of one server. New hands off to the server's login window,
 * Properties opens the user editor with this list's save and can-edit operations, and saving goes
 * through the root account's pending member edit.
 */
#include "list_root_account_logins.h"

#include "root_account_class.h"

#include "model/base_server.h"
#include "model/ui_services.h"

t_list_root_account_logins::t_list_root_account_logins(t_node_able *owner_node, t_base_server *server)
    : t_base_list_account(owner_node, server)
{}

bool t_list_root_account_logins::can_edit(t_list_able *)
{
    return true;
}

bool t_list_root_account_logins::save_item(t_list_able *item)
{
    auto *account = qobject_cast<t_root_account *>(item);
    return account && account->save_edited_member();
}

void t_list_root_account_logins::new_item()
{
    server()->login_dialog();
}

void t_list_root_account_logins::edit_item(t_list_able *item)
{
    ui_services().open_item_editor(this, item, QStringLiteral("Tfr_user_edit"), &save_item_operation,
                                   &can_edit_operation, default_editor_rect);
}

bool t_list_root_account_logins::logout_all(QString &reason)
{
    // Walks from the last index, so an account that its logout removes from the list does not
    // shift the ones still to visit.
    for (int i = count() - 1; i >= 0; --i) {
        auto *account = qobject_cast<t_base_account *>(item(i));
        if (account && !account->logout(reason))
            return false;
    }
    return true;
}
