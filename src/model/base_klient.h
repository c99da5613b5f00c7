#pragma once

#include "model/node_able.h"

#include <memory>

class t_base_list_server;

// The client root, the one object at the top of the explorer. Its child list refers to its
// group node, whose child list is the registered-server list; the root owns all three.
class t_base_klient : public t_node_able
{
    Q_OBJECT

public:
    explicit t_base_klient(t_log_callback log_handler);
    ~t_base_klient() override;

    t_base_list_server *servers() const { return m_servers.get(); }
    t_container *servers_node() const { return m_servers_node.get(); }

    // Whether the program may close; the refusing server's reason otherwise.
    virtual bool can_close(QString &reason) = 0;

protected:
    void set_servers(std::unique_ptr<t_base_list_server> servers);

private:
    std::unique_ptr<t_list_of_nodes> m_children; // refers to its entries
    std::unique_ptr<t_container> m_servers_node;
    std::unique_ptr<t_base_list_server> m_servers;
};
