#pragma once

#include "connection_limits.h"
#include "request_processor.h"
#include "stop_signal.h"

#include <atomic>
#include <chrono>
#include <string>

namespace standin {

// What a connection is doing, for a server whose connections are all taken: one that waits for
// its client (for its next request, the rest of one, or the reading of its reply) may be closed
// to make room; one whose call runs is not, so that no call is cut off half made.
class t_connection_activity
{
public:
    using t_clock = std::chrono::steady_clock;

    // A new connection: it waits for its client from now on.
    void start() { m_state = waiting; m_since = t_clock::now().time_since_epoch().count(); }
    // The call is made: the connection waits for its client again.
    void wait_for_client();
    // A call begins; false when the connection was closed meanwhile, and then it is not made.
    bool begin_call();
    // Marks the connection closed when it waits for its client; then it makes no further call.
    bool close_if_waiting();

    bool is_waiting() const { return m_state == waiting; }
    // Since when the connection has waited for its client.
    t_clock::rep waiting_since() const { return m_since; }

private:
    enum : int { waiting, calling, closed };
    std::atomic<int> m_state{waiting};
    std::atomic<t_clock::rep> m_since{0};
};

// The connection a thread serves: its socket, the client's address and the bounds it runs
// under.
struct t_connection_context
{
    int fd = -1;
    std::string peer_address;
    const t_connection_limits &limits;
    t_request_processor &processor;
    const t_stop_signal &stop;
    t_connection_activity &activity;
};

// Serves one accepted connection until the peer closes it, it stays idle past the idle limit,
// a request takes longer than the request limit or stops coming for its stall limit, a reply
// is not taken within the reply limit, a request breaks the framing beyond repair, a fault
// ends it or the server stops. Its requests come as frames, or as HTTP POSTs. The socket stays
// open on return; the caller closes it.
void serve_connection(const t_connection_context &connection, bool http);

} // namespace standin
