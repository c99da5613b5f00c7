#include "base_klient.h"

#include "model/base_lists.h"

t_base_klient::t_base_klient(t_log_callback log_handler)
    : t_node_able(log_handler)
    , m_children(std::make_unique<t_list_of_nodes>(false, this))
    , m_servers_node(std::make_unique<t_container>(log_handler))
{
    set_name(QStringLiteral("quorbix_ide"));
    set_subs(m_children.get());
}

t_base_klient::~t_base_klient()
{
    // The servers go first, while the node and the root they point back to are whole.
    m_servers.reset();
    m_children.reset();
    m_servers_node.reset();
}

void t_base_klient::set_servers(std::unique_ptr<t_base_list_server> servers)
{
    m_servers = std::move(servers);
}
