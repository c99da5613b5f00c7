#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A bare loopback client for the stand-in: sends whatever bytes a test gives it and reads
// back frames, HTTP replies or the end of the connection, every read and send limited in time.
// It connects to 127.0.0.1 from the loopback address given (any 127.x.y.z stands for another
// machine), with the system's receive buffer or one of the given size (a client that does not
// read then takes little of a reply into it).
class t_raw_client
{
public:
    explicit t_raw_client(std::uint16_t port, const char *from_address = "127.0.0.1", int receive_buffer_bytes = 0);
    ~t_raw_client();
    t_raw_client(const t_raw_client &) = delete;
    t_raw_client &operator=(const t_raw_client &) = delete;

    bool connected() const { return m_fd >= 0; }
    bool send(std::string_view bytes);
    // One reply frame's message; false when the connection ended first.
    bool read_frame(std::string &message);
    // One HTTP reply: status line and body (by Content-Length).
    bool read_http(std::string &status_line, std::string &body);
    // True when the server closed the connection (read returns end of stream).
    bool closed_by_server();
    // True while the server has neither answered nor closed the connection; does not wait.
    bool unanswered() const;

private:
    bool read_exact(std::size_t count, std::string &out);

    int m_fd = -1;
    std::string m_buffer;
};

// Request messages and frames built by hand.
std::string request_message(const std::string &operation, const std::string &parameter_nodes);
std::string text_node(const std::string &name, const std::string &value);
std::string int32_node(const std::string &name, std::int32_t value);
std::string http_post(std::string_view target, std::string_view body, std::string_view content_type = "binary");
