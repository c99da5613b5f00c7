#pragma once

#include <QByteArray>
#include <QString>

// A blocking TCP connection over a plain socket, every wait bounded by a time-out. Failures
// are raised as ETransportExecption with these texts:
//   "Socket Error # <errno>\r\n<system text>." for a failure to resolve, connect or send
//   (a connect or send that waits past the time-out fails with the system text for
//   ETIMEDOUT, "Connection timed out."),
//   "Read timed out." when a read waited longer than the time-out,
//   "Connection Closed Gracefully." when the peer closed before the expected bytes came.
class t_socket_connection
{
public:
    t_socket_connection() = default;
    ~t_socket_connection();
    t_socket_connection(const t_socket_connection &) = delete;
    t_socket_connection &operator=(const t_socket_connection &) = delete;

    void open(const QString &host, int port, int time_out_ms);
    void close();
    bool is_open() const { return m_fd >= 0; }

    void send_all(const QByteArray &bytes, int time_out_ms);
    // Up to max_bytes, at least one; 0 when the peer has closed the connection.
    qint64 read_some(char *buffer, qint64 max_bytes, int time_out_ms);
    // Exactly `count` bytes appended to `out`.
    void read_exact(QByteArray &out, qint64 count, int time_out_ms);

private:
    int m_fd = -1;
};

[[noreturn]] void throw_socket_error(int error_number);
