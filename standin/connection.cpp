#include "connection.h"

#include "http_message.h"
#include "socket_stream.h"
#include "tcp_frame.h"
#include "wire_node.h"

#include <charconv>
#include <optional>

namespace standin {
namespace {

std::string malformed_message()
{
    std::string bytes;
    append_int32(bytes, 0);
    append_text(bytes, "ROOT");
    bytes.append(5, '\0');
    return bytes;
}

const char *const error_page =
    "<html><head><title>404 Not Found</title></head>"
    "<body><h1>Not Found</h1><p>The requested service is not here.</p></body></html>";

// A reply as its transport frames it: the frame's head, then the message, sent one after the
// other so that a long message is never copied into its frame.
struct t_framed_reply
{
    std::string head;
    std::string message;

    std::size_t size() const { return head.size() + message.size(); }
};

// Frames a reply for its transport and sends it the way the fault plan says.
class t_reply_sender
{
public:
    t_reply_sender(t_socket_stream &stream, const t_connection_context &connection, bool http)
        : m_stream(stream), m_connection(connection), m_http(http)
    {
        m_stream.set_write_stall_limit(connection.limits.reply_ms);
    }

    // Answers whether the connection can carry another request. The processed request, and
    // with it the reply's hold on the reply budget, goes once the reply is sent or given up.
    bool send(t_processed_request processed, bool keep_alive)
    {
        m_connection.activity.wait_for_client();
        m_stream.set_deadline_in(m_connection.limits.request_ms);
        const t_framed_reply reply = framed(std::move(processed.reply), processed.fault, keep_alive);
        if (!processed.fault)
            return write_first(reply, reply.size()) && keep_alive;
        const t_fault &fault = *processed.fault;
        switch (fault.kind) {
        case t_fault_kind::delay:
            return !m_connection.stop.wait_for(fault.milliseconds) && write_first(reply, reply.size()) && keep_alive;
        case t_fault_kind::never_answer:
            m_stream.drain_until_closed();
            return false;
        case t_fault_kind::close_mid_reply:
            write_first(reply, reply.size() / 2);
            return false;
        case t_fault_kind::drip:
            for (const std::string *part : {&reply.head, &reply.message}) {
                for (char byte : *part)
                    if (!m_stream.write_all(std::string_view(&byte, 1)) || m_connection.stop.wait_for(fault.milliseconds))
                        return false;
            }
            return keep_alive;
        default:
            return write_first(reply, reply.size()) && keep_alive;
        }
    }

private:
    t_framed_reply framed(std::string message, const std::optional<t_fault> &planned, bool keep_alive) const
    {
        bool error_page_reply = false;
        if (planned) {
            const t_fault &fault = *planned;
            switch (fault.kind) {
            case t_fault_kind::malformed_reply:
                message = malformed_message();
                break;
            case t_fault_kind::empty_reply:
                message.clear();
                break;
            case t_fault_kind::fault_reply:
                message = fault_message(fault.fault_code, fault.fault_string, fault.has_fault_string);
                break;
            case t_fault_kind::http_error_page:
                message = error_page;
                error_page_reply = true;
                break;
            default:
                break;
            }
        }
        std::string head;
        if (!m_http)
            head = reply_frame_head(message.size());
        else if (error_page_reply)
            head = http_response_head(404, "Not Found", "text/html", message.size(), keep_alive);
        else
            head = http_response_head(200, "OK", "binary", message.size(), keep_alive);
        return {std::move(head), std::move(message)};
    }

    // The first `count` bytes of the reply; a reply its client does not take in time is given up.
    bool write_first(const t_framed_reply &reply, std::size_t count)
    {
        const std::string_view head = std::string_view(reply.head).substr(0, count);
        const std::string_view message = std::string_view(reply.message).substr(0, count - head.size());
        if (m_stream.write_all(head, !message.empty()) && m_stream.write_all(message))
            return true;
        if (m_stream.timed_out())
            m_connection.processor.record_violation("reply of " + std::to_string(reply.size())
                                                    + " bytes not taken in time; closed");
        return false;
    }

    t_socket_stream &m_stream;
    const t_connection_context &m_connection;
    bool m_http;
};

// Answers an HTTP request that could not be taken in, and ends the connection.
void refuse_http(t_socket_stream &stream, t_request_processor &processor, int status, const char *reason,
                 std::string violation)
{
    processor.record_violation(std::move(violation));
    stream.write_all(http_response(status, reason, "text/plain", reason, false));
}

bool parse_length(const std::string &text, std::size_t &length)
{
    const char *end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, length);
    return error == std::errc() && ptr == end && !text.empty();
}

// Waits, at most the idle limit, for the first byte of the next request; from then on the
// whole request must arrive within the request limit. False when the connection ends or
// stays idle.
bool wait_for_request(t_socket_stream &stream, const t_connection_limits &limits)
{
    stream.set_deadline_in(limits.idle_ms);
    if (!stream.wait_for_bytes())
        return false;
    stream.set_deadline_in(limits.request_ms);
    return true;
}

// A request that stopped arriving: cut off by the peer, stalled, or too slow for the request
// limit.
void record_cut_short(const t_socket_stream &stream, t_request_processor &processor,
                      const t_connection_limits &limits, std::string what)
{
    if (stream.stalled())
        what = "request stalled: no byte for " + std::to_string(limits.request_stall_ms) + " ms; closed";
    else if (stream.timed_out())
        what = "request not complete within " + std::to_string(limits.request_ms) + " ms; closed";
    processor.record_violation(std::move(what));
}

// A processed request and whether the connection may carry another one after its reply.
struct t_answer
{
    t_processed_request processed;
    bool keep_alive = true;
};

// Room in the request budget for a request of `length` bytes, waited for until its deadline
// while its client keeps the connection open: a request whose client goes meanwhile can never
// come in whole, so it takes no room.
bool hold_room(t_request_hold &hold, std::size_t length, const t_socket_stream &stream)
{
    return hold.hold_request(length, stream.deadline(), [&stream] { return stream.peer_closed(); });
}

// Answers a request that found no room in the request budget, then takes the `rest` of its
// bytes and drops them, within the request time once more and its stall limit, so that a
// client that sends the whole request before it reads gets to read the answer; the
// connection ends then.
void refuse_busy(t_socket_stream &stream, const t_connection_limits &limits, std::string_view reply,
                 std::size_t rest)
{
    stream.set_deadline_in(limits.request_ms);
    if (stream.write_all(reply))
        stream.skip(rest);
}

// Reads one request frame and processes it; none when the connection ends, answered or not. A
// frame that finds no room in the request budget by the request's deadline is answered with a
// fault that says so, its body dropped, and the connection ends. The frame's bytes and their
// room go before the reply is sent.
std::optional<t_answer> answer_frame(t_socket_stream &stream, const t_connection_context &connection)
{
    t_request_processor &processor = connection.processor;
    const t_connection_limits &limits = connection.limits;
    std::string bytes;
    if (!stream.read_exact(4, bytes)) {
        record_cut_short(stream, processor, limits, "frame: connection ended inside a frame length");
        return std::nullopt;
    }
    const std::int32_t length = read_int32(bytes);
    if (length < 0 || length > limits.max_request_bytes) {
        processor.record_violation("frame: length " + std::to_string(length) + " refused");
        return std::nullopt;
    }
    t_request_hold hold(processor.request_budget(), connection.peer_address);
    if (!hold_room(hold, static_cast<std::size_t>(length), stream)) {
        refuse_busy(stream, limits, reply_frame(fault_message("Server", hold.refusal())),
                    static_cast<std::size_t>(length));
        return std::nullopt;
    }
    if (!stream.read_exact(static_cast<std::size_t>(length), bytes)) {
        record_cut_short(stream, processor, limits,
                         "frame: connection ended inside a frame of " + std::to_string(length) + " bytes");
        return std::nullopt;
    }
    if (!connection.activity.begin_call())
        return std::nullopt;
    t_answer answer;
    t_request_frame frame;
    std::string error;
    if (parse_request_frame(bytes, frame, error)) {
        std::vector<std::string> violations;
        check_frame_header(frame, violations);
        answer.processed = processor.process(frame.message, std::move(violations), connection.peer_address, &hold);
    } else {
        processor.record_violation(error);
        answer.processed.reply = fault_message("Client", "malformed request: " + error);
    }
    return answer;
}

// Reads one HTTP POST and processes it; none when the connection ends, answered or not. A body
// that finds no room in the request budget by the request's deadline is answered with 503 and
// the reason, dropped, and the connection ends. The body and its room go before the reply is
// sent.
std::optional<t_answer> answer_post(t_socket_stream &stream, const t_connection_context &connection)
{
    t_request_processor &processor = connection.processor;
    const t_connection_limits &limits = connection.limits;
    std::string head_bytes;
    bool overflowed = false;
    if (!stream.read_until("\r\n\r\n", max_http_head_size, head_bytes, overflowed)) {
        if (overflowed)
            refuse_http(stream, processor, 431, "Request Header Fields Too Large", "http: request head too large");
        else
            record_cut_short(stream, processor, limits, "http: connection ended inside a request head");
        return std::nullopt;
    }
    t_http_request_head head;
    std::string error;
    if (!parse_http_request_head(head_bytes, head, error)) {
        refuse_http(stream, processor, 400, "Bad Request", error);
        return std::nullopt;
    }
    if (head.method != "POST") {
        refuse_http(stream, processor, 405, "Method Not Allowed", "http: method " + head.method);
        return std::nullopt;
    }
    if (head.field("Transfer-Encoding")) {
        refuse_http(stream, processor, 411, "Length Required", "http: body without Content-Length");
        return std::nullopt;
    }
    const std::vector<const std::string *> length_texts = head.fields_named("Content-Length");
    for (const std::string *other : length_texts) {
        if (*other != *length_texts.front()) {
            refuse_http(stream, processor, 400, "Bad Request", "http: conflicting Content-Length fields");
            return std::nullopt;
        }
    }
    std::size_t length = 0;
    if (length_texts.empty() || !parse_length(*length_texts.front(), length)) {
        refuse_http(stream, processor, 411, "Length Required", "http: missing or bad Content-Length");
        return std::nullopt;
    }
    if (length > static_cast<std::size_t>(limits.max_request_bytes)) {
        refuse_http(stream, processor, 413, "Payload Too Large",
                    "http: body of " + std::to_string(length) + " bytes refused");
        return std::nullopt;
    }
    t_request_hold hold(processor.request_budget(), connection.peer_address);
    if (!hold_room(hold, length, stream)) {
        refuse_busy(stream, limits, http_response(503, "Service Unavailable", "text/plain", hold.refusal(), false),
                    length);
        return std::nullopt;
    }
    std::string body;
    if (!stream.read_exact(length, body)) {
        record_cut_short(stream, processor, limits,
                         "http: connection ended inside a body of " + std::to_string(length) + " bytes");
        return std::nullopt;
    }
    if (!connection.activity.begin_call())
        return std::nullopt;
    std::vector<std::string> violations;
    if (head.target != service_http_target())
        violations.push_back("http: target \"" + head.target + "\", expected \"" + service_http_target() + "\"");
    const std::string *content_type = head.field("Content-Type");
    if (!content_type || *content_type != "binary")
        violations.push_back("http: Content-Type \"" + (content_type ? *content_type : std::string())
                             + "\", expected \"binary\"");
    return t_answer{processor.process(body, std::move(violations), connection.peer_address, &hold),
                    !head.wants_close()};
}

} // namespace

void t_connection_activity::wait_for_client()
{
    m_since = t_clock::now().time_since_epoch().count();
    int calling_now = calling;
    m_state.compare_exchange_strong(calling_now, waiting);
}

bool t_connection_activity::begin_call()
{
    int waiting_now = waiting;
    return m_state.compare_exchange_strong(waiting_now, calling);
}

bool t_connection_activity::close_if_waiting()
{
    int waiting_now = waiting;
    return m_state.compare_exchange_strong(waiting_now, closed);
}

void serve_connection(const t_connection_context &connection, bool http)
{
    t_socket_stream stream(connection.fd);
    stream.set_read_stall_limit(connection.limits.request_stall_ms);
    t_reply_sender sender(stream, connection, http);
    while (!connection.stop.raised()) {
        if (!wait_for_request(stream, connection.limits))
            return;
        std::optional<t_answer> answer = http ? answer_post(stream, connection) : answer_frame(stream, connection);
        if (!answer || !sender.send(std::move(answer->processed), answer->keep_alive))
            return;
    }
}

} // namespace standin
