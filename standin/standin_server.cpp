#include "standin_server.h"

#include "connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace standin {
namespace {

constexpr int accept_retry_ms = 100;

std::string system_error(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

void close_fd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

t_standin_server::t_standin_server(t_standin_options options) : m_options(std::move(options))
{
    install_builtin_handlers(m_processor.dispatcher(), m_options.identity);
}

t_standin_server::~t_standin_server()
{
    stop();
}

bool t_standin_server::start(std::string &error)
{
    if (is_running() || m_stop.raised()) {
        error = is_running() ? "already running" : "a stopped server does not start again";
        return false;
    }
    if (m_options.port < 0 || m_options.port > 65535) {
        error = "port " + std::to_string(m_options.port) + " is outside 0 to 65535";
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_options.port));
    if (::inet_pton(AF_INET, m_options.address.c_str(), &address.sin_addr) != 1) {
        error = "not an IPv4 address: " + m_options.address;
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = system_error("socket");
        return false;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, SOMAXCONN) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        error = system_error("listen on " + m_options.address + ":" + std::to_string(m_options.port));
        close_fd(fd);
        return false;
    }
    if (::pipe2(m_wake_pipe, O_CLOEXEC) != 0) {
        error = system_error("pipe");
        close_fd(fd);
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_listen_fd = fd;
    m_acceptor = std::thread([this] { accept_loop(); });
    return true;
}

void t_standin_server::stop()
{
    if (!is_running())
        return;
    m_stop.raise();
    const char wake = 1;
    [[maybe_unused]] auto written = ::write(m_wake_pipe[1], &wake, 1);
    m_acceptor.join();
    {
        std::lock_guard lock(m_connections_mutex);
        for (auto &connection : m_connections)
            if (connection->fd >= 0)
                ::shutdown(connection->fd, SHUT_RDWR);
    }
    for (auto &connection : m_connections)
        connection->thread.join();
    m_connections.clear();
    close_fd(m_listen_fd);
    close_fd(m_wake_pipe[0]);
    close_fd(m_wake_pipe[1]);
}

void t_standin_server::accept_loop()
{
    pollfd watched[2] = {{m_listen_fd, POLLIN, 0}, {m_wake_pipe[0], POLLIN, 0}};
    while (!m_stop.raised()) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        const int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or memory: the pending connection stays readable, so pause
            // instead of spinning until connections end.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                m_stop.wait_for(accept_retry_ms);
            continue;
        }
        reap_finished();
        std::lock_guard lock(m_connections_mutex);
        if (static_cast<int>(m_connections.size()) >= m_options.max_connections) {
            ::close(fd);
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto &connection = *m_connections.emplace_back(std::make_unique<t_connection>());
        connection.fd = fd;
        try {
            connection.thread = std::thread([this, &connection] { serve(connection); });
        } catch (const std::system_error &) {
            // No thread to be had: refuse this connection like one over the limit.
            ::close(fd);
            m_connections.pop_back();
        }
    }
}

void t_standin_server::serve(t_connection &connection)
{
    if (m_options.http)
        serve_http_connection(connection.fd, m_processor, m_stop);
    else
        serve_tcp_connection(connection.fd, m_processor, m_stop);
    std::lock_guard lock(m_connections_mutex);
    close_fd(connection.fd);
    connection.finished = true;
}

void t_standin_server::reap_finished()
{
    std::list<std::unique_ptr<t_connection>> done;
    {
        std::lock_guard lock(m_connections_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if ((*it)->finished)
                done.splice(done.end(), m_connections, it++);
            else
                ++it;
        }
    }
    for (auto &connection : done)
        connection->thread.join();
}

} // namespace standin
