#pragma once

#include <QByteArray>

#include <functional>
#include <thread>

// A tiny server on 127.0.0.1 (port chosen by the system) that serves a fixed number of
// connections, one after the other, each with the given handler on its own thread.
// Reads and writes of the handler are bounded by short time-outs.
class loopback_peer
{
public:
    using handler = std::function<void(int connection, int index)>;

    loopback_peer(int connections, handler serve);
    ~loopback_peer();
    loopback_peer(const loopback_peer &) = delete;
    loopback_peer &operator=(const loopback_peer &) = delete;

    int port() const { return m_port; }
    // Waits until every connection was served (or the accept time-out passed).
    void join();

    // Helpers for handlers.
    static QByteArray read_exact(int connection, int count);
    static QByteArray read_tcp_frame(int connection);
    static QByteArray read_http_request(int connection);
    static void write_all(int connection, const QByteArray &bytes);
    static QByteArray tcp_reply(const QByteArray &message);

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A port on 127.0.0.1 on which nothing listens.
int closed_loopback_port();
