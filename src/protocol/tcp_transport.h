#pragma once

#include "protocol/service_time_out.h"
#include "protocol/socket_connection.h"
#include "protocol/transport.h"

#include <QString>

// The raw TCP transport. A request travels as one frame: its length L (32-bit big-endian,
// the bytes after it), the texts target, content type and format (each a 32-bit big-endian
// byte count and the bytes), the message length M and the message. The reply is a 32-bit
// big-endian length N and N bytes. Every exchange opens a fresh connection, so a repeated
// attempt never reads what is left of an earlier reply. The whole exchange (connecting,
// sending, reading the reply however slowly it comes) ends DefaultTimeOut milliseconds after
// it began: "Read timed out." or "Socket Error # 110\r\nConnection timed out.".
class TTCPTransport final : public t_transport
{
public:
    TTCPTransport(QString address, int port, QString target);

    QByteArray exchange(const QByteArray &request) override;

    // The frame that carries `message`.
    QByteArray frame(const QByteArray &message) const;

    QString Address;
    int Port = 0;
    QString Target;
    QString ContentType = QStringLiteral("binary");
    QString Format = QStringLiteral("binary");
    int DefaultTimeOut = transport_time_out_ms;

private:
    QByteArray exchange_once(const QByteArray &request);

    t_socket_connection m_connection;
};
