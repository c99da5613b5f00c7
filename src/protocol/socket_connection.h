#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// The moment by which a whole exchange must be over: every wait of it ends there, however
// the peer spreads its bytes.
using t_exchange_deadline = std::chrono::steady_clock::time_point;
t_exchange_deadline deadline_after(int time_out_ms);

// A blocking TCP connection over a plain socket, every wait bounded by a deadline. Failures
// are raised as ETransportExecption with these texts:
//   "Socket Error # <errno>\r\n<system text>." for a failure to resolve, connect or send
//   (a connect or send still waiting at the deadline fails with the system text for
//   ETIMEDOUT, "Connection timed out."),
//   "Read timed out." when a read was still waiting at the deadline,
//   "Connection Closed Gracefully." when the peer closed before the expected bytes came.
class t_socket_connection
{
public:
    t_socket_connection() = default;
    ~t_socket_connection();
    t_socket_connection(const t_socket_connection &) = delete;
    t_socket_connection &operator=(const t_socket_connection &) = delete;

    void open(const QString &host, int port, t_exchange_deadline deadline);
    void close();
    bool is_open() const { return m_fd >= 0; }

    void send_all(const QByteArray &bytes, t_exchange_deadline deadline);
    // Up to max_bytes, at least one; 0 when the peer has closed the connection.
    qint64 read_some(char *buffer, qint64 max_bytes, t_exchange_deadline deadline);
    // Exactly `count` bytes appended to `out`.
    void read_exact(QByteArray &out, qint64 count, t_exchange_deadline deadline);

private:
    int m_fd = -1;
};

[[noreturn]] void throw_socket_error(int error_number);
