#pragma once

#include "builtin_handlers.h"
#include "connection.h"
#include "connection_limits.h"
#include "request_processor.h"
#include "stop_signal.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace standin {

struct t_standin_options
{
    std::string address = "127.0.0.1";
    int port = 55544;               // 0: any free port, see t_standin_server::port()
    bool http = false;              // HTTP POSTs instead of raw TCP frames
    std::string data_folder;
    t_connection_limits limits;
    t_server_identity identity;

    // The member who is the administrator. Without one, a server that listens on loopback
    // only makes the first member registered its administrator; any other has none.
    std::string administrator;
    // Registrations one client address may make per minute.
    int registrations_per_minute = 5;
    // How many documents one folder and folders one member may hold, and files one project
    // lists; 0: the server's own bounds (see accounts/member_limits.h). Tests lower them.
    int documents_per_folder = 0;
    int folders_per_member = 0;
    int sources_per_project = 0;
    // The sandbox program that builds run in; when it cannot start, only a server on loopback
    // builds without it, unless the risk is accepted here.
    std::string sandbox_program = "bwrap";
    bool accept_unsandboxed_builds = false;
    // Where the server says what it decided at start (no sandbox, no administrator); null:
    // standard error.
    std::function<void(const std::string &)> log;
};

// Whether a server bound to this address can only be reached from this machine: an address
// in 127.0.0.0/8, or ::1.
bool is_loopback_address(const std::string &address);

// The stand-in build server: a listening socket and a pool of connection threads, all
// answering through one request processor. Idle threads wait in accept and each serves the
// connection it takes, so no thread is started or switched to on a connection's way. The
// pool grows on demand to one thread per open connection plus one waiting; connections over
// the limits (in all, or from one client address) are closed at once, and so are connections
// that stay idle, send too slowly or do not take their replies. When every connection is
// taken, a new one from an address that holds fewer connections than another takes the place
// of the other address's connection that has waited longest for its client (idle, sending
// slowly or not reading its reply), so that no group of addresses keeps the rest out; a
// connection whose call runs is never closed for it. Start, stop and the processor's records
// are safe to use from any thread.
class t_standin_server
{
public:
    explicit t_standin_server(t_standin_options options);
    ~t_standin_server();
    t_standin_server(const t_standin_server &) = delete;
    t_standin_server &operator=(const t_standin_server &) = delete;

    bool start(std::string &error);
    // Closes the listener and every connection and joins every thread; also from the
    // destructor.
    void stop();

    bool is_running() const { return m_listen_fd >= 0; }
    std::uint16_t port() const { return m_port; }
    const t_standin_options &options() const { return m_options; }

    t_request_processor &processor() { return m_processor; }
    t_operation_dispatcher &dispatcher() { return m_processor.dispatcher(); }
    t_fault_plan &faults() { return m_processor.faults(); }

private:
    struct t_worker
    {
        std::thread thread;
        int fd = -1;            // the connection being served
        std::string peer_address;
        bool counted = false;   // the connection holds its place in the counts
        t_connection_activity activity;
    };

    void work(t_worker &worker);
    // The next accepted connection and its client's address, or -1 once the server stops.
    int accept_next(std::string &peer_address);
    void serve(t_worker &worker);
    // Called with m_mutex held.
    bool start_worker();
    // Connections from the address whose client has not closed them yet.
    int open_connections_from(const std::string &peer_address) const;
    // Called with m_mutex held when every connection is taken: closes the connection that
    // makes room for one from the address (see the class) and answers whether there was one.
    bool make_room_for(const std::string &peer_address);
    // Called with m_mutex held: the worker's connection no longer counts.
    void uncount(t_worker &worker);

    t_standin_options m_options;
    t_request_processor m_processor;
    t_stop_signal m_stop;
    int m_listen_fd = -1;
    std::uint16_t m_port = 0;
    std::mutex m_mutex;
    std::list<std::unique_ptr<t_worker>> m_workers;
    int m_idle = 0;             // workers in accept or on their way there
    int m_serving = 0;
    std::map<std::string, int> m_serving_per_address;
    bool m_stopping = false;
};

} // namespace standin
