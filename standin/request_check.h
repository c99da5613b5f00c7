#pragma once

#include "reply_budget.h"
#include "service_table.h"
#include "wire_node.h"

#include <string>
#include <vector>

namespace standin {

// A request that passed the shape check: its operation and the node whose children are the
// parameters that were sent.
struct t_call
{
    const t_operation_def *operation = nullptr;
    const t_wire_node *parameters = nullptr;
    std::string peer_address; // the client's address; empty when the request came another way
    // The reply's hold on the server's reply budget; null when the call is answered outside it.
    t_reply_share *reply_share = nullptr;

    // The parameter node of that name; null when the request left it out (an empty list).
    const t_wire_node *param(std::string_view name) const;
    // A text parameter; empty when the request left it out.
    const std::string &text(std::string_view name) const;
    // Holds that many bytes of the reply budget for a long reply before it is built; false,
    // with the text to answer instead, when the budget cannot take them.
    bool hold_reply_bytes(std::size_t bytes, std::string &refusal) const;
};

// Checks a decoded request against the service table: ROOT, Body, the target and one known
// operation; every sent parameter by name, order and type code; every record field, base
// fields first; list items by node name. Each departure is appended to violations, up to the
// first hundred (a message may break the shape at every node; its fault names the first). Answers
// the operation the request calls, or null when that cannot be told; operation_node is set
// whenever the operation is known.
const t_operation_def *check_request(const t_wire_node &root, std::vector<std::string> &violations,
                                     const t_wire_node *&operation_node);

// The value check on its own, for one node that should carry the given type.
void check_value(const t_wire_node &node, const std::string &type, const std::string &path,
                 std::vector<std::string> &violations);

} // namespace standin
