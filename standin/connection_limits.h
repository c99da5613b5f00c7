#pragma once

#include "reply_budget.h"
#include "request_budget.h"

#include <cstddef>
#include <cstdint>

namespace standin {

// Bounds that keep one peer from holding the server or its memory. Tests shorten the times.
struct t_connection_limits
{
    // Further connections are closed at once, but when every connection is taken, one from an
    // address that holds fewer than another takes the place of that one's connection that has
    // waited longest for its client (see t_standin_server).
    int max_connections = 64;
    int max_connections_per_address = 16;  // open connections from one client address
    int idle_ms = 30000;                   // no request begun within this: the connection is closed
    int request_ms = 120000;               // one request, once begun, must arrive within this, and its reply be sent
    // A request begun whose bytes stop coming for this long is dropped with its connection, and
    // so is the rest of a refused one: so it gives back its room well before its time is up.
    int request_stall_ms = 15000;
    int reply_ms = 30000;                  // a reply its client takes no byte of within this: the connection is closed
    std::int32_t max_request_bytes = 32 * 1024 * 1024; // a request frame or HTTP body
    // Decoding a request may build a tree of at most this many times its size (a floor keeps
    // small requests of many short fields in).
    int decode_budget_factor = 8;
    // The requests being read and decoded, every connection's together; one address's at most a
    // share of it (see t_request_hold).
    std::size_t request_budget_bytes = default_request_budget_bytes;
    // The replies built and not yet taken by their clients, every connection's together; one
    // member's (or, before a login, one address's) at most a share of it (see t_reply_share).
    std::size_t reply_budget_bytes = default_reply_budget_bytes;
};

} // namespace standin
