#pragma once

#include "standin/service_table.h"
#include "standin/tcp_frame.h"
#include "standin/value_factory.h"
#include "standin/wire_node.h"

#include <functional>
#include <string>

// A request frame of the operation as the client sends it, for tests and benchmarks that talk
// to the stand-in over a bare socket: every parameter the client sends, empty (an empty list
// sends no node), then filled in by `fill`.
inline std::string client_request_frame(const std::string &operation,
                                        const std::function<void(standin::t_wire_node &call)> &fill)
{
    using standin::t_wire_node;
    t_wire_node root = t_wire_node::object("ROOT");
    t_wire_node &call = root.add(t_wire_node::object("Body"))
                            .add(t_wire_node::object(std::string(standin::service_name)))
                            .add(t_wire_node::object(operation));
    for (const standin::t_param_def &param : standin::find_operation(operation)->params) {
        t_wire_node value = standin::empty_value(param.type, param.name, standin::t_empty_lists::left_out);
        if (param.is_sent() && !value.is_array())
            call.add(std::move(value));
    }
    fill(call);
    return standin::request_frame(standin::encode_message(root));
}
