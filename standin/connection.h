#pragma once

#include "connection_limits.h"
#include "request_processor.h"
#include "stop_signal.h"

#include <string>

namespace standin {

// The connection a thread serves: its socket, the client's address and the bounds it runs
// under.
struct t_connection_context
{
    int fd = -1;
    std::string peer_address;
    const t_connection_limits &limits;
    t_request_processor &processor;
    const t_stop_signal &stop;
};

// Serves one accepted connection until the peer closes it, it stays idle past the idle limit,
// a request takes longer than the request limit, a request breaks the framing beyond repair,
// a fault ends it or the server stops. The socket stays open on return; the caller closes it.
void serve_tcp_connection(const t_connection_context &connection);
void serve_http_connection(const t_connection_context &connection);

} // namespace standin
