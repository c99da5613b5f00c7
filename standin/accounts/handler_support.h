#pragma once

#include "account_store.h"

#include "standin/common/wire_values.h"
#include "standin/listing_reply.h"
#include "standin/operation_dispatch.h"

#include <optional>
#include <string_view>

namespace standin {

// Building replies for the account handlers; requests are read with the shared wire values.

// A reply with the result (when given) followed by every var parameter as it came; a var
// record the request left out or sent nil comes back as a default record, since the client
// requires it. Var lists the request left out stay out.
t_reply var_reply(const t_call &call, std::optional<t_wire_node> result);
t_wire_node &reply_value(t_reply &reply, std::string_view name);

// Writes the outcome into a session-like record of the reply: error_number and
// error_message, cleared on success so that no earlier error lingers in the client's session.
void set_outcome(t_reply &reply, std::string_view param, const t_store_error &error);

// Member records for replies; their password fields are always empty.
t_wire_node member_node(const t_member_fields &fields, const std::string &node_name);
t_member_fields member_fields_from(const t_wire_node *record);
void clear_passwords(t_wire_node &member);

t_wire_node library_node(const t_library_record &library, const std::string &node_name);
t_library_record library_from(const t_wire_node *record);

void install_member_handlers(t_operation_dispatcher &dispatcher, t_account_store &store);
void install_storage_handlers(t_operation_dispatcher &dispatcher, t_account_store &store);
void install_library_handlers(t_operation_dispatcher &dispatcher, t_account_store &store);

// Whether a check of what the member sent accepted it; a refusal becomes the error, as input
// the server does not take.
inline bool input_accepted(bool accepted, const QString &reason, t_store_error &error)
{
    if (!accepted)
        error.set(store_error::invalid_input, reason);
    return accepted;
}

// A listing's array held of the reply budget (see listing_within_budget); none when the budget
// cannot take it now, and then the session's error says so.
template<class t_entries, class t_make_item>
std::optional<t_wire_node> budgeted_listing(const t_call &call, std::string name, const t_entries &entries,
                                            t_make_item make_item, t_store_error &error)
{
    std::string refusal;
    std::optional<t_wire_node> array = listing_within_budget(call, std::move(name), entries, make_item, refusal);
    if (!array)
        error.set(store_error::busy, from_wire(refusal));
    return array;
}

// The boolean "result" of a reply.
inline t_wire_node boolean_result(bool value)
{
    return t_wire_node::boolean("result", value);
}

// Operations whose answer is the store's yes or no, with the session's error: the operation
// gets the session id and the error to fill.
template<class Operation>
t_reply session_operation(const t_call &call, Operation operation)
{
    t_store_error error;
    const bool ok = operation(session_param(call, "a_session"), error);
    t_reply reply = var_reply(call, boolean_result(ok));
    set_outcome(reply, "a_session", error);
    return reply;
}

} // namespace standin
