/*
 * Sends one request per fresh connection and reads back a length-prefixed reply. exchange wraps
 * exchange_once and closes the connection whether it returns or throws. exchange_once opens the
 * connection, sends the frame built by frame, then reads a 4-byte length and the body, all under
 * one deadline.
 */
#include "protocol/tcp_transport.h"

#include "protocol/binary_node.h"
#include "protocol/service_errors.h"

#include <QtEndian>

namespace {

// Writes the most significant byte first, as the frame layout requires.
void append_int32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void append_bytes(QByteArray &out, const QByteArray &bytes)
{
    append_int32(out, static_cast<qint32>(bytes.size()));
    out.append(bytes);
}

} // namespace

TTCPTransport::TTCPTransport(QString address, int port, QString target)
    : Address(std::move(address))
    , Port(port)
    , Target(std::move(target))
{}

QByteArray TTCPTransport::frame(const QByteArray &message) const
{
    const QByteArray texts[] = {Target.toUtf8(), ContentType.toUtf8(), Format.toUtf8()};
    // Counts everything after the leading length. Example: target "t", both texts "binary" and a
    // 10-byte message give 4+10 + 5 + 10 + 10 = 39, so the frame is 43 bytes.
    qsizetype body_size = 4 + message.size();
    for (const QByteArray &text : texts)
        body_size += 4 + text.size();

    QByteArray out;
    out.reserve(4 + body_size);
    append_int32(out, static_cast<qint32>(body_size));
    for (const QByteArray &text : texts)
        append_bytes(out, text);
    append_int32(out, static_cast<qint32>(message.size()));
    out.append(message);
    return out;
}

QByteArray TTCPTransport::exchange(const QByteArray &request)
{
    try {
        QByteArray reply = exchange_once(request);
        // The next exchange connects afresh, so an idle connection would only hold one of
        // the server's.
        m_connection.close();
        return reply;
    } catch (...) {
        // Nothing more can be read from a connection that failed.
        m_connection.close();
        throw;
    }
}

QByteArray TTCPTransport::exchange_once(const QByteArray &request)
{
    // The time-out bounds the whole exchange: connecting, sending and every read of the reply.
    const t_exchange_deadline deadline = deadline_after(DefaultTimeOut);
    m_connection.open(Address, Port, deadline);
    m_connection.send_all(frame(request), deadline);

    QByteArray length_bytes;
    m_connection.read_exact(length_bytes, 4, deadline);
    const qint32 length = qFromBigEndian<qint32>(length_bytes.constData());
    QByteArray reply;
    // A zero or negative length gives an empty reply without reading anything more.
    if (length <= 0)
        return reply;
    // Checked before reading, so an oversized announced length fails without receiving or
    // buffering any of the body.
    if (length > max_reply_bytes)
        throw EBinaryFormatterException(malformed_reply_text("reply too large"));
    m_connection.read_exact(reply, length, deadline);
    return reply;
}
