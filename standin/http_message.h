#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

// The head of an HTTP request: request line and header fields.
struct t_http_request_head
{
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> fields;

    // The value of the first field of that name (compared without regard to letter case), or
    // null.
    const std::string *field(std::string_view name) const;
    // Every field of that name, in the order they came.
    std::vector<const std::string *> fields_named(std::string_view name) const;
    bool wants_close() const;
};

inline constexpr std::size_t max_http_head_size = 64 * 1024;

// The path and query the client posts to.
std::string service_http_target();

bool parse_http_request_head(std::string_view head, t_http_request_head &out, std::string &error);

std::string http_response(int status, std::string_view reason, std::string_view content_type,
                          std::string_view body, bool keep_alive);
// The status line and header fields of that response, without its body.
std::string http_response_head(int status, std::string_view reason, std::string_view content_type,
                               std::size_t body_size, bool keep_alive);

} // namespace standin
