#pragma once

#include "request_processor.h"
#include "stop_signal.h"

namespace standin {

// Serves one accepted connection until the peer closes it, a request breaks the framing
// beyond repair, a fault ends it or the server stops. The socket stays open on return; the
// caller closes it.
void serve_tcp_connection(int fd, t_request_processor &processor, const t_stop_signal &stop);
void serve_http_connection(int fd, t_request_processor &processor, const t_stop_signal &stop);

} // namespace standin
