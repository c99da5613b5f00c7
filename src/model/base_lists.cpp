/*
 * Builds the server, account and folder lists on the generic node list, each keeping its back
 * pointer, plus an account's plain list of project windows. Accounts take their server and control
 * list as they join, and the administrator session is found by scanning the logged-in accounts in
 * order.
 */
#include "base_lists.h"

#include "model/base_account.h"

#include <algorithm>

t_base_list_server::t_base_list_server(bool owns_items, t_node_able *owner_node, t_base_klient *client)
    : t_list_of_nodes(owns_items, owner_node)
    , m_client(client)
{}

t_base_list_account::t_base_list_account(t_node_able *owner_node, t_base_server *server)
    : t_list_of_nodes(true, owner_node)
    , m_server(server)
{}

bool t_base_list_account::add_login(std::unique_ptr<t_base_account> account)
{
    t_base_account *added = account.get();
    added->set_server(m_server);
    added->set_control_list(this);
    add_item(std::move(account));
    return true;
}

t_soap_session *t_base_list_account::get_admin_session() const
{
    // Scans in list order, so with two administrators the earlier login's session is returned.
    // Entries that are not root accounts are skipped.
    for (int i = 0; i < count(); ++i) {
        const auto *account = dynamic_cast<const t_base_root_account *>(item(i));
        if (account && account->is_admin())
            return account->session();
    }
    return nullptr;
}

t_base_list_directory::t_base_list_directory(bool owns_items, t_node_able *owner_node, t_base_directory *owner_folder)
    : t_list_of_nodes(owns_items, owner_node)
    , m_owner_folder(owner_folder)
{}

void t_base_list_app::add(t_base_app *window)
{
    m_windows.push_back(window);
}

void t_base_list_app::remove(t_base_app *window)
{
    // Removes only the first match; add does not check for repeats, so a window added twice needs
    // two removes.
    const auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (it != m_windows.end())
        m_windows.erase(it);
}
