/*
 * Parses the head of an HTTP/1.0 or 1.1 request into its request line and header fields, answers
 * field lookups and the keep-alive question from it, and builds response heads. Field names match
 * without regard to ASCII letter case, and field values are stored with surrounding spaces and
 * tabs trimmed. parse_http_request_head fills the struct that field, fields_named and wants_close
 * then read, and http_response builds on http_response_head.
 */
#include "http_message.h"

#include "service_table.h"

#include <algorithm>
#include <cctype>

namespace standin {
namespace {

// The cast to unsigned char keeps tolower defined for bytes above 127.
bool same_letters(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                  return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
              });
}

// Strips only spaces and tabs, the whitespace allowed around a field value.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

const std::string *t_http_request_head::field(std::string_view name) const
{
    for (const auto &[key, value] : fields)
        if (same_letters(key, name))
            return &value;
    return nullptr;
}

std::vector<const std::string *> t_http_request_head::fields_named(std::string_view name) const
{
    std::vector<const std::string *> found;
    for (const auto &[key, value] : fields)
        if (same_letters(key, name))
            found.push_back(&value);
    return found;
}

// HTTP/1.0 closes unless the client asked for keep-alive, and HTTP/1.1 stays open unless it asked
// for close. Only the first Connection field is read and its whole value is compared, so
// "keep-alive, Upgrade" does not count as keep-alive.
bool t_http_request_head::wants_close() const
{
    const std::string *connection = field("Connection");
    if (version == "HTTP/1.0")
        return !connection || !same_letters(trimmed(*connection), "keep-alive");
    return connection && same_letters(trimmed(*connection), "close");
}

std::string service_http_target()
{
    return "/services/" + std::string(service_name) + "/?format=binary";
}

bool parse_http_request_head(std::string_view head, t_http_request_head &out, std::string &error)
{
    std::size_t line_end = head.find("\r\n");
    if (line_end == std::string_view::npos) {
        error = "http: no request line";
        return false;
    }
    const std::string_view request_line = head.substr(0, line_end);
    // The method ends at the first space and the version starts after the last one, so the target
    // is everything between them; a line with a single space, such as "GET /", is refused.
    const std::size_t first = request_line.find(' ');
    const std::size_t last = request_line.rfind(' ');
    if (first == std::string_view::npos || first == last) {
        error = "http: malformed request line";
        return false;
    }
    out.method.assign(request_line.substr(0, first));
    out.target.assign(request_line.substr(first + 1, last - first - 1));
    out.version.assign(request_line.substr(last + 1));
    if (out.version != "HTTP/1.1" && out.version != "HTTP/1.0") {
        error = "http: unsupported version \"" + out.version + "\"";
        return false;
    }
    std::string_view rest = head.substr(line_end + 2);
    while (!rest.empty()) {
        line_end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, line_end);
        // A head without a final CRLF still parses its last line; an empty line ends the fields,
        // and anything after it is ignored.
        rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 2);
        if (line.empty())
            break;
        const std::size_t colon = line.find(':');
        // A line without a colon, or with an empty name, fails the whole head.
        if (colon == std::string_view::npos || colon == 0) {
            error = "http: malformed header field";
            return false;
        }
        out.fields.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
    }
    return true;
}

std::string http_response_head(int status, std::string_view reason, std::string_view content_type,
                               std::size_t body_size, bool keep_alive)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    out += "Content-Type: " + std::string(content_type) + "\r\n";
    out += "Content-Length: " + std::to_string(body_size) + "\r\n";
    out += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    return out;
}

std::string http_response(int status, std::string_view reason, std::string_view content_type,
                          std::string_view body, bool keep_alive)
{
    std::string out = http_response_head(status, reason, content_type, body.size(), keep_alive);
    out += body;
    return out;
}

} // namespace standin
