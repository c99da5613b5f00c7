#pragma once

#include "model/node_able.h"

class t_base_server;

// Marker base of a server's catalogue container ("configurations"). It carries the server
// whose catalogue it is, so that the generic lists can reach that server's administrator
// session and service without knowing the server's class.
class t_base_installed_data : public t_node_able
{
    Q_OBJECT

public:
    using t_node_able::t_node_able;

    // Set right after creation by the server that owns the container.
    t_base_server *server() const { return m_server; }
    void set_server(t_base_server *server) { m_server = server; }

private:
    t_base_server *m_server = nullptr; // the server owns this container
};
