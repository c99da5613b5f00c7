#include "base_server.h"

#include "model/base_installed_data.h"
#include "model/base_lists.h"
#include "model/list_of_nodes.h"
#include "model/refresh_mgr.h"

t_base_server::t_base_server(t_log_callback log_handler, t_base_klient *client)
    : t_node_able(std::move(log_handler))
    , m_client(client)
    , m_children(std::make_unique<t_list_of_nodes>(false, this))
{
    set_subs(m_children.get());
}

t_base_server::~t_base_server()
{
    if (m_installed_data)
        refresh_manager().broadcast(m_children.get(), m_installed_data.get(), t_change_kind::removed);
    m_children.reset();
    m_installed_data.reset();
    m_logins.reset(); // before the node it points back to
    m_logins_node.reset();
}

int t_base_server::image_index() const
{
    return 1000;
}

bool t_base_server::is_connected() const
{
    return m_logins && m_logins->count() > 0;
}

void t_base_server::set_logins(std::unique_ptr<t_base_list_account> logins)
{
    m_logins = std::move(logins);
}

void t_base_server::set_logins_node(std::unique_ptr<t_container> node)
{
    if (m_logins_node)
        m_logins_node->leave_lists();
    m_logins_node = std::move(node);
}

void t_base_server::set_installed_data(std::unique_ptr<t_base_installed_data> installed_data)
{
    if (m_installed_data) {
        // Whatever holds the catalogue or its items hears of its removal before it is freed,
        // also while it is not shown under the server.
        if (!m_children->contains(m_installed_data.get()))
            refresh_manager().broadcast(m_children.get(), m_installed_data.get(), t_change_kind::removed);
        m_installed_data->leave_lists();
    }
    m_installed_data = std::move(installed_data);
    if (m_installed_data)
        m_installed_data->set_server(this);
}
