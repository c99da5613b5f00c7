/*
 * Reads and writes the frames that requests and replies travel in over TCP. A request frame is a
 * 4-byte big-endian length, then three length-prefixed texts (target, content type, format), then
 * the message's own 4-byte length and its bytes. A reply frame is only a length and the message.
 * parse_request_frame walks the bytes after the outer length with a cursor that checks each count
 * against the bytes left, and check_frame_header then compares the three texts with the fixed ones
 * the client sends.
 */
#include "tcp_frame.h"

#include "service_table.h"
#include "wire_node.h"

namespace standin {
namespace {

// A reader that only moves forward, over bytes it does not own; each read checks how many bytes
// are left before it takes any.
class t_cursor
{
public:
    explicit t_cursor(std::string_view bytes) : m_bytes(bytes) {}

    bool int32(std::int32_t &value)
    {
        if (m_bytes.size() < 4)
            return false;
        value = read_int32(m_bytes.substr(0, 4));
        m_bytes.remove_prefix(4);
        return true;
    }

    bool text(std::string &out)
    {
        std::int32_t count = 0;
        // The count is the 4-byte length read first; a negative count fails, and so does one
        // longer than what remains, such as a count of 10 with 6 bytes left.
        if (!int32(count) || count < 0 || static_cast<std::size_t>(count) > m_bytes.size())
            return false;
        out.assign(m_bytes.substr(0, static_cast<std::size_t>(count)));
        m_bytes.remove_prefix(static_cast<std::size_t>(count));
        return true;
    }

    std::string_view rest() const { return m_bytes; }

private:
    std::string_view m_bytes;
};

void expect(const std::string &actual, std::string_view wanted, const char *what,
            std::vector<std::string> &violations)
{
    if (actual != wanted)
        violations.push_back(std::string("frame: ") + what + " \"" + actual + "\", expected \"" + std::string(wanted) + "\"");
}

} // namespace

// Big-endian: bytes 00 00 01 02 give 258, and a pattern with the high bit set, such as FF FF FF
// FF, comes back negative (-1).
std::int32_t read_int32(std::string_view four_bytes)
{
    std::uint32_t value = 0;
    for (char c : four_bytes.substr(0, 4))
        value = (value << 8) | static_cast<unsigned char>(c);
    return static_cast<std::int32_t>(value);
}

bool parse_request_frame(std::string_view body, t_request_frame &frame, std::string &error)
{
    t_cursor cursor(body);
    std::int32_t message_length = 0;
    if (!cursor.text(frame.target) || !cursor.text(frame.content_type) || !cursor.text(frame.format)
        || !cursor.int32(message_length)) {
        error = "frame: header texts run past the end of the frame";
        return false;
    }
    // The message length must equal exactly what is left, so both extra and missing bytes fail; on
    // failure, frame may still hold the texts read before.
    if (message_length < 0 || static_cast<std::size_t>(message_length) != cursor.rest().size()) {
        error = "frame: message length " + std::to_string(message_length) + " but "
                + std::to_string(cursor.rest().size()) + " bytes follow";
        return false;
    }
    // The message points into body, so body must outlive frame.message.
    frame.message = cursor.rest();
    return true;
}

void check_frame_header(const t_request_frame &frame, std::vector<std::string> &violations)
{
    expect(frame.target, service_name, "target", violations);
    expect(frame.content_type, "binary", "content type", violations);
    expect(frame.format, "binary", "format", violations);
}

std::string request_frame(std::string_view message)
{
    std::string body;
    append_text(body, service_name);
    append_text(body, "binary");
    append_text(body, "binary");
    append_int32(body, static_cast<std::int32_t>(message.size()));
    body += message;
    std::string frame;
    // The outer length counts the body only, not its own 4 bytes.
    append_int32(frame, static_cast<std::int32_t>(body.size()));
    return frame + body;
}

std::string reply_frame_head(std::size_t message_size)
{
    std::string head;
    append_int32(head, static_cast<std::int32_t>(message_size));
    return head;
}

std::string reply_frame(std::string_view message)
{
    std::string frame = reply_frame_head(message.size());
    frame += message;
    return frame;
}

} // namespace standin
