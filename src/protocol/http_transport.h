#pragma once

#include "protocol/service_time_out.h"
#include "protocol/socket_connection.h"
#include "protocol/transport.h"

#include <QString>

// The HTTP transport: one HTTP/1.1 POST of the request message to Address (a whole URL)
// with Content-Type ContentType; the response body is the reply whatever the status. Any
// failure to complete the request fails with "HTTP Request to <url> failed.". Its time-out
// is its own (transport_time_out_ms); the service time-out does not reach it. The time-out
// bounds the whole exchange, and interim (1xx) responses and trailers are bounded in number
// and size, so no peer holds a call longer.
class THTTPTransport final : public t_transport
{
public:
    explicit THTTPTransport(QString address, int time_out_ms = transport_time_out_ms);

    QByteArray exchange(const QByteArray &request) override;

    // The request head and body as they go on the wire.
    QByteArray request_bytes(const QByteArray &message) const;

    QString Address;
    QString ContentType = QStringLiteral("binary");
    QString Format = QStringLiteral("binary");

private:
    QByteArray read_response();
    QByteArray read_chunked(QByteArray &pending);
    QByteArray read_line(QByteArray &pending);
    void fill(QByteArray &pending);

    int m_time_out_ms;
    t_exchange_deadline m_deadline;
    t_socket_connection m_connection;
};
