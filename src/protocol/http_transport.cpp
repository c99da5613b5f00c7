/*
 * Speaks just enough HTTP/1.1 over one socket connection per exchange. exchange checks the URL,
 * sets one deadline, opens, sends the POST built by request_bytes, and read_response parses status
 * lines and headers, skipping interim responses, before taking the body by chunked coding,
 * Content-Length or connection close. read_line, fill and the body readers share a pending buffer
 * that holds bytes read past the current line, so each reader starts from what the one before
 * over-read. Every read is given m_deadline, and every failure path closes the connection.
 */
#include "protocol/http_transport.h"

#include "protocol/binary_node.h"
#include "protocol/service_errors.h"

#include <QUrl>

namespace {

// Bounds one head, one trailer section and any single line still waiting for its CRLF.
constexpr qsizetype max_head_bytes = 64 * 1024;
// Interim (1xx) responses taken before the real one; a peer that sends more is refused.
constexpr int max_interim_responses = 8;

// Raised inside one exchange for a response that cannot be understood; turned into the
// transport's failure text like every other failure of the request.
class bad_response final : public ETransportExecption
{
public:
    bad_response()
        : ETransportExecption(QStringLiteral("bad HTTP response"))
    {}
};

// An oversized reply is raised as a malformed reply rather than as a transport failure.
[[noreturn]] void throw_too_large()
{
    throw EBinaryFormatterException(malformed_reply_text("reply too large"));
}

// A host containing ':' (an IPv6 literal) is wrapped in brackets, and ":port" is added only when
// the URL names a port.
QByteArray host_header(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() >= 0)
        host += ':' + QByteArray::number(url.port());
    return host;
}

} // namespace

THTTPTransport::THTTPTransport(QString address, int time_out_ms)
    : Address(std::move(address))
    , m_time_out_ms(time_out_ms)
{}

// An empty path becomes "/" and an encoded query is appended after '?'; Connection: close lets a
// body without a length end when the peer closes.
QByteArray THTTPTransport::request_bytes(const QByteArray &message) const
{
    const QUrl url(Address);
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();

    QByteArray out;
    out.reserve(message.size() + 256);
    out += "POST " + target + " HTTP/1.1\r\n";
    out += "Host: " + host_header(url) + "\r\n";
    out += "Content-Type: " + ContentType.toUtf8() + "\r\n";
    out += "Content-Length: " + QByteArray::number(message.size()) + "\r\n";
    out += "Connection: close\r\n";
    out += "User-Agent: quorbix_ide\r\n";
    out += "\r\n";
    out += message;
    return out;
}

QByteArray THTTPTransport::exchange(const QByteArray &request)
{
    try {
        const QUrl url(Address);
        // Only plain http with a host is accepted; port 80 is used when the URL gives none, and
        // this refusal is rewritten below like any transport failure.
        if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
            throw bad_response();
        // The time-out bounds the whole exchange, however the peer spreads its bytes.
        m_deadline = deadline_after(m_time_out_ms);
        m_connection.open(url.host(), url.port(80), m_deadline);
        m_connection.send_all(request_bytes(request), m_deadline);
        QByteArray reply = read_response();
        m_connection.close();
        return reply;
    } catch (const ETransportExecption &) {
        // Every transport failure, a bad response included, leaves with one text naming the
        // address; its own text is dropped.
        m_connection.close();
        throw ETransportExecption(QStringLiteral("%1 Request to %2 failed.")
                                      .arg(QStringLiteral("HTTP"), Address));
    } catch (...) {
        // Any other failure (a reply refused as too large): its rest is never read, so close.
        m_connection.close();
        throw;
    }
}

// A read of zero bytes means the peer closed before the needed bytes came.
void THTTPTransport::fill(QByteArray &pending)
{
    char buffer[16 * 1024];
    const qint64 got = m_connection.read_some(buffer, sizeof(buffer), m_deadline);
    if (got == 0)
        throw ETransportExecption(QStringLiteral("Connection Closed Gracefully."));
    pending.append(buffer, got);
}

// Reads more only while no CRLF is buffered and gives up once over 64 KiB pend without one; the
// line and its CRLF leave the buffer, the rest stays for the next reader.
QByteArray THTTPTransport::read_line(QByteArray &pending)
{
    qsizetype end;
    while ((end = pending.indexOf("\r\n")) < 0) {
        if (pending.size() > max_head_bytes)
            throw bad_response();
        fill(pending);
    }
    QByteArray line = pending.left(end);
    pending.remove(0, end + 2);
    return line;
}

QByteArray THTTPTransport::read_response()
{
    QByteArray pending;
    int status = 100;
    qint64 content_length = -1;
    bool chunked = false;
    // Interim 1xx responses come before the real one; only a few are taken.
    for (int heads = 0; status >= 100 && status < 200; ++heads) {
        // Up to eight interim heads are taken; if the ninth status line is interim too, the next
        // pass refuses it.
        if (heads > max_interim_responses)
            throw bad_response();
        const QByteArray status_line = read_line(pending);
        if (!status_line.startsWith("HTTP/1."))
            throw bad_response();
        const QList<QByteArray> parts = status_line.split(' ');
        bool ok = false;
        // "HTTP/1.1 200 OK" splits to a second part "200"; a line with no number after the version
        // is refused.
        status = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
        if (!ok)
            throw bad_response();
        // Headers of an interim response do not carry over to the next head.
        content_length = -1;
        chunked = false;
        qsizetype head_bytes = status_line.size();
        for (;;) {
            const QByteArray line = read_line(pending);
            head_bytes += line.size() + 2;
            if (head_bytes > max_head_bytes)
                throw bad_response();
            if (line.isEmpty())
                break;
            const qsizetype colon = line.indexOf(':');
            // A line with no colon, or with the colon first, is not a header.
            if (colon <= 0)
                throw bad_response();
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                content_length = value.toLongLong(&ok);
                if (!ok || content_length < 0)
                    throw bad_response();
            } else if (name == "transfer-encoding") {
                // Any value mentioning chunked selects chunked reading, which wins over
                // Content-Length below.
                chunked = value.toLower().contains("chunked");
            }
        }
    }

    if (chunked)
        return read_chunked(pending);
    if (content_length >= 0) {
        // Checked before any body byte is read, so a large declared length is refused at once.
        if (content_length > max_reply_bytes)
            throw_too_large();
        // Bytes over-read past the declared body are dropped, and read_exact is asked only for the
        // rest.
        if (pending.size() > content_length)
            pending.truncate(content_length);
        m_connection.read_exact(pending, content_length - pending.size(), m_deadline);
        return pending;
    }
    // No length given: the body runs to the end of the connection.
    char buffer[16 * 1024];
    for (;;) {
        // The size is checked before each further read while the body runs to the peer's close.
        if (pending.size() > max_reply_bytes)
            throw_too_large();
        const qint64 got = m_connection.read_some(buffer, sizeof(buffer), m_deadline);
        if (got == 0)
            return pending;
        pending.append(buffer, got);
    }
}

QByteArray THTTPTransport::read_chunked(QByteArray &pending)
{
    QByteArray body;
    for (;;) {
        QByteArray size_line = read_line(pending);
        // Chunk extensions after ';' are ignored; the size is hexadecimal, so "1a" is 26 bytes.
        const qsizetype extension = size_line.indexOf(';');
        if (extension >= 0)
            size_line.truncate(extension);
        bool ok = false;
        const qint64 size = size_line.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            throw bad_response();
        if (size == 0)
            break;
        // The size is the peer's word: compare without adding, so a huge one cannot overflow.
        if (size > max_reply_bytes - body.size())
            throw_too_large();
        // Waits for the chunk data plus its CRLF so that the terminator can be checked.
        while (pending.size() < size + 2)
            fill(pending);
        body.append(pending.constData(), size);
        if (pending.mid(size, 2) != "\r\n")
            throw bad_response();
        pending.remove(0, size + 2);
    }
    // Trailer fields up to the empty line, no more of them than a head may hold.
    qsizetype trailer_bytes = 0;
    // Trailer fields are read and discarded; only their total size is limited.
    for (QByteArray line = read_line(pending); !line.isEmpty(); line = read_line(pending)) {
        trailer_bytes += line.size() + 2;
        if (trailer_bytes > max_head_bytes)
            throw bad_response();
    }
    return body;
}
