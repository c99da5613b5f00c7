#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// A request frame after its length: the three header texts and the message, which stays in
// the frame's bytes (a long message is not copied out of them).
struct t_request_frame
{
    std::string target;
    std::string content_type;
    std::string format;
    std::string_view message;
};

std::int32_t read_int32(std::string_view four_bytes);

// Splits the bytes after the frame length. Counts are checked against the bytes left; the
// message length must account for exactly the rest of the frame.
bool parse_request_frame(std::string_view body, t_request_frame &frame, std::string &error);

// The header texts the client always sends; anything else is listed as a violation.
void check_frame_header(const t_request_frame &frame, std::vector<std::string> &violations);

// A request frame as the client writes it, and a reply frame (length, then the message).
std::string request_frame(std::string_view message);
std::string reply_frame(std::string_view message);
// What goes before a reply message of that size: its length.
std::string reply_frame_head(std::size_t message_size);

} // namespace standin
