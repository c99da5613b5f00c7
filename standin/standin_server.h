#pragma once

#include "builtin_handlers.h"
#include "request_processor.h"
#include "stop_signal.h"

#include <atomic>
#include <cstdint>
#include <list>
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
    int max_connections = 64;       // further connections are closed at once
    t_server_identity identity;
};

// The stand-in build server: a listening socket, an accepting thread and one thread per
// connection, all answering through one request processor. Start, stop and the processor's
// records are safe to use from any thread.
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
    struct t_connection
    {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void accept_loop();
    void serve(t_connection &connection);
    void reap_finished();

    t_standin_options m_options;
    t_request_processor m_processor;
    t_stop_signal m_stop;
    int m_listen_fd = -1;
    int m_wake_pipe[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::thread m_acceptor;
    std::mutex m_connections_mutex;
    std::list<std::unique_ptr<t_connection>> m_connections;
};

} // namespace standin
