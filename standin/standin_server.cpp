#include "standin_server.h"

#include "connection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace standin {
namespace {

constexpr int accept_retry_ms = 100;

// Blocks of this size and more, such as a long listing's reply, get pages of their own that go
// back to the system when the block is freed. Left to itself the allocator raises that bound to
// the largest block freed so far, and from then on each worker thread's arena may keep up to
// twice as much after its call.
constexpr int own_pages_block_bytes = 1024 * 1024;

void give_large_blocks_their_own_pages()
{
#ifdef __GLIBC__
    ::mallopt(M_MMAP_THRESHOLD, own_pages_block_bytes);
#endif
}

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

std::string address_text(const sockaddr_storage &address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr, text, sizeof text);
    return text;
}

} // namespace

bool is_loopback_address(const std::string &address)
{
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

t_standin_server::t_standin_server(t_standin_options options) : m_options(std::move(options))
{
    m_processor.set_decode_budget_factor(m_options.limits.decode_budget_factor);
    m_processor.reply_budget().set_total_bytes(m_options.limits.reply_budget_bytes);
    m_processor.request_budget().set_total_bytes(m_options.limits.request_budget_bytes);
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
    m_port = ntohs(address.sin_port);
    m_listen_fd = fd;
    give_large_blocks_their_own_pages();
    std::lock_guard lock(m_mutex);
    // One thread to take the first connection and one to wait for the next meanwhile.
    const int first_workers = m_options.limits.max_connections > 0 ? 2 : 1;
    for (int started = 0; started < first_workers; ++started) {
        if (!start_worker() && started == 0) {
            error = "no thread to serve connections";
            close_fd(m_listen_fd);
            return false;
        }
    }
    return true;
}

void t_standin_server::stop()
{
    if (!is_running())
        return;
    m_stop.raise();
    m_processor.request_budget().stop_waits();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Ends every accept, waiting or still to come, and every connection.
        ::shutdown(m_listen_fd, SHUT_RDWR);
        for (auto &worker : m_workers)
            if (worker->fd >= 0)
                ::shutdown(worker->fd, SHUT_RDWR);
    }
    // No worker starts once m_stopping is set, so the list stays as it is.
    for (auto &worker : m_workers)
        worker->thread.join();
    m_workers.clear();
    close_fd(m_listen_fd);
}

void t_standin_server::work(t_worker &worker)
{
    const t_connection_limits &limits = m_options.limits;
    for (;;) {
        std::string peer_address;
        const int fd = accept_next(peer_address);
        if (fd < 0)
            return;
        std::unique_lock lock(m_mutex);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        // Another thread must wait in accept while this one serves; start one when no
        // other is idle.
        --m_idle;
        const bool address_full = m_serving_per_address[peer_address] >= limits.max_connections_per_address
                                  && open_connections_from(peer_address) >= limits.max_connections_per_address;
        bool refused = address_full;
        if (!refused && m_serving >= limits.max_connections)
            refused = !make_room_for(peer_address);
        if (refused || (m_idle == 0 && !start_worker())) {
            // Over a limit, or no thread to be had to wait for the next one: refused.
            if (m_serving_per_address[peer_address] == 0)
                m_serving_per_address.erase(peer_address);
            ++m_idle;
            ::close(fd);
            continue;
        }
        ++m_serving;
        ++m_serving_per_address[peer_address];
        worker.fd = fd;
        worker.peer_address = peer_address;
        worker.counted = true;
        worker.activity.start();
        lock.unlock();
        serve(worker);
        lock.lock();
        if (worker.counted)
            uncount(worker);
        close_fd(worker.fd);
        ++m_idle;
    }
}

void t_standin_server::uncount(t_worker &worker)
{
    worker.counted = false;
    if (--m_serving_per_address[worker.peer_address] <= 0)
        m_serving_per_address.erase(worker.peer_address);
    --m_serving;
}

bool t_standin_server::make_room_for(const std::string &peer_address)
{
    const auto holds = [this](const std::string &address) {
        const auto found = m_serving_per_address.find(address);
        return found == m_serving_per_address.end() ? 0 : found->second;
    };
    struct t_candidate
    {
        int address_holds;
        t_connection_activity::t_clock::rep waiting_since;
        t_worker *worker;
    };
    std::vector<t_candidate> candidates;
    const int newcomer_holds = holds(peer_address);
    for (const auto &worker : m_workers) {
        const int address_holds = worker->counted ? holds(worker->peer_address) : 0;
        if (address_holds > newcomer_holds && worker->activity.is_waiting())
            candidates.push_back({address_holds, worker->activity.waiting_since(), worker.get()});
    }
    // The address that holds the most first, then the connection that has waited longest.
    std::sort(candidates.begin(), candidates.end(), [](const t_candidate &a, const t_candidate &b) {
        return a.address_holds != b.address_holds ? a.address_holds > b.address_holds
                                                  : a.waiting_since < b.waiting_since;
    });
    for (const t_candidate &candidate : candidates) {
        // A call that began meanwhile is left to end.
        if (!candidate.worker->activity.close_if_waiting())
            continue;
        ::shutdown(candidate.worker->fd, SHUT_RDWR);
        uncount(*candidate.worker);
        return true;
    }
    return false;
}

int t_standin_server::open_connections_from(const std::string &peer_address) const
{
    // A client that makes its calls one after the other may be back before the threads that
    // served its earlier connections noticed their end; those no longer count.
    int open = 0;
    for (const auto &worker : m_workers) {
        if (!worker->counted || worker->peer_address != peer_address)
            continue;
        pollfd entry{worker->fd, POLLRDHUP, 0};
        if (::poll(&entry, 1, 0) == 0 || !(entry.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            ++open;
    }
    return open;
}

bool t_standin_server::start_worker()
{
    auto &worker = *m_workers.emplace_back(std::make_unique<t_worker>());
    try {
        worker.thread = std::thread([this, &worker] { work(worker); });
    } catch (const std::system_error &) {
        m_workers.pop_back();
        return false;
    }
    ++m_idle;
    return true;
}

int t_standin_server::accept_next(std::string &peer_address)
{
    // Every idle worker blocks in accept; the kernel wakes one of them per connection.
    while (!m_stop.raised()) {
        sockaddr_storage peer{};
        socklen_t peer_size = sizeof peer;
        const int fd = ::accept4(m_listen_fd, reinterpret_cast<sockaddr *>(&peer), &peer_size, SOCK_CLOEXEC);
        if (fd >= 0) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            peer_address = address_text(peer);
            return fd;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        // Out of descriptors or memory: the pending connection stays, so pause instead of
        // spinning until connections end. The same for any other failure but the one
        // stopping causes.
        if (m_stop.wait_for(accept_retry_ms))
            break;
    }
    return -1;
}

void t_standin_server::serve(t_worker &worker)
{
    const t_connection_context connection{worker.fd,   worker.peer_address, m_options.limits,
                                          m_processor, m_stop, worker.activity};
    serve_connection(connection, m_options.http);
}

} // namespace standin
