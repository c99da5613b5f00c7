/*
 * Routes each call to the handler set for its operation, falling back to an echo of the call, and
 * encodes replies and faults as messages. Both kinds of message are wrapped in a ROOT/Body
 * envelope; a normal reply puts its values under the operation's scope inside the service-named
 * node. One mutex guards the handler map and is released before a handler runs.
 */
#include "operation_dispatch.h"

#include "value_factory.h"

#include <exception>

namespace standin {

t_reply t_reply::fault(std::string code, std::string text)
{
    t_reply reply;
    reply.is_fault = true;
    reply.fault_code = std::move(code);
    reply.fault_string = std::move(text);
    return reply;
}

t_wire_node *t_reply::value(std::string_view name)
{
    for (auto &node : values)
        if (node.name == name)
            return &node;
    return nullptr;
}

t_reply echo_reply(const t_call &call)
{
    const t_operation_def &operation = *call.operation;
    t_reply reply;
    reply.values.push_back(make_value(operation.result_type, "result", "result"));
    // Parameters follow the order they are declared in; in parameters add nothing, and a var
    // parameter the call did not carry is left out rather than made blank.
    for (const auto &param : operation.params) {
        if (param.kind == t_param_kind::out_param) {
            reply.values.push_back(make_value(param.type, param.name, param.name));
        } else if (param.kind == t_param_kind::var_param) {
            if (const t_wire_node *sent = call.param(param.name))
                reply.values.push_back(*sent);
        }
    }
    return reply;
}

namespace {

t_wire_node envelope(t_wire_node content)
{
    t_wire_node root = t_wire_node::object("ROOT");
    root.add(t_wire_node::object("Body")).add(std::move(content));
    return root;
}

} // namespace

std::string reply_message(const t_operation_def &operation, t_reply reply)
{
    // A fault carries no operation scope, only faultcode and, when asked for, faultstring.
    if (reply.is_fault)
        return fault_message(reply.fault_code, reply.fault_string, reply.has_fault_string);
    t_wire_node target = t_wire_node::object(std::string(service_name));
    t_wire_node &scope = target.add(t_wire_node::object(operation.name));
    scope.children = std::move(reply.values);
    return encode_message(envelope(std::move(target)));
}

std::string fault_message(const std::string &code, const std::string &text, bool with_fault_string)
{
    t_wire_node fault = t_wire_node::object("Fault");
    fault.add(t_wire_node::text("faultcode", code));
    if (with_fault_string)
        fault.add(t_wire_node::text("faultstring", text));
    return encode_message(envelope(std::move(fault)));
}

bool t_operation_dispatcher::set_handler(const std::string &operation, t_operation_handler handler)
{
    // Names outside the service's operation table are refused before the lock is taken, so the map
    // holds only known operations.
    if (!find_operation(operation))
        return false;
    std::lock_guard lock(m_mutex);
    m_handlers[operation] = std::move(handler);
    return true;
}

t_operation_handler t_operation_dispatcher::handler(const std::string &operation) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_handlers.find(operation);
    // An entry holding an empty function counts as no handler.
    if (it != m_handlers.end() && it->second)
        return it->second;
    return echo_reply;
}

t_reply t_operation_dispatcher::dispatch(const t_call &call) const
{
    // The handler is copied out under the lock and called after the lock is released, so a slow
    // handler does not hold up other connections or set_handler.
    t_operation_handler handler;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handlers.find(call.operation->name);
        if (it != m_handlers.end())
            handler = it->second;
    }
    if (!handler)
        return echo_reply(call);
    try {
        return handler(call);
    } catch (const std::exception &error) {
        return t_reply::fault("Server", error.what());
    } catch (...) {
        return t_reply::fault("Server", "unknown failure in " + call.operation->name);
    }
}

} // namespace standin
