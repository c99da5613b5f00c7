#pragma once

#include <cstdint>

namespace standin {

// Bounds that keep one peer from holding the server or its memory. Tests shorten the times.
struct t_connection_limits
{
    int max_connections = 64;              // further connections are closed at once
    int max_connections_per_address = 16;  // open connections from one client address
    int idle_ms = 30000;                   // no request begun within this: the connection is closed
    int request_ms = 120000;               // one request, once begun, must arrive within this
    std::int32_t max_request_bytes = 32 * 1024 * 1024; // a request frame or HTTP body
    // Decoding a request may build a tree of at most this many times its size (a floor keeps
    // small requests of many short fields in).
    int decode_budget_factor = 8;
};

} // namespace standin
