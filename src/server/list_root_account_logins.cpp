#include "list_root_account_logins.h"

#include "model/base_account.h"


t_list_root_account_logins::t_list_root_account_logins(t_node_able *owner_node, t_base_server *server)
    : t_base_list_account(owner_node, server)
{}

bool t_list_root_account_logins::logout_all(QString &reason)
{
    for (int i = count() - 1; i >= 0; --i) {
        auto *account = qobject_cast<t_base_account *>(item(i));
        if (account && !account->logout(reason))
            return false;
    }
    return true;
}
