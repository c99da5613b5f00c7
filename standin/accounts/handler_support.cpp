/*
 * Builds the replies of the account handlers and moves member and library records between store
 * structures and wire nodes. var_reply lays out the reply from the operation's var parameters, and
 * reply_value and set_outcome then find and fill named values in it, so a value must already be
 * there before they touch it. The node builders start from the type's empty value and set each
 * field by name; the readers take the same fields back with text_field and bool_field.
 */
#include "handler_support.h"

#include "record_json.h"

#include "standin/service_table.h"

#include <stdexcept>

namespace standin {

t_reply var_reply(const t_call &call, std::optional<t_wire_node> result)
{
    t_reply reply;
    // The result goes first, renamed to "result" whatever name it had.
    if (result) {
        result->name = "result";
        reply.values.push_back(std::move(*result));
    }
    // Only var parameters come back, in the order the operation declares them.
    for (const t_param_def &param : call.operation->params) {
        if (param.kind != t_param_kind::var_param)
            continue;
        t_value_kind kind{};
        // The return of value_kind_of is not looked at. For a type it does not know, `kind` keeps
        // its default value.
        value_kind_of(param.type, kind);
        const t_wire_node *sent = call.param(param.name);
        // A record sent and not nil is completed with its type's missing fields. Otherwise a
        // default record named after the parameter takes its place.
        if (kind == t_value_kind::record)
            reply.values.push_back(sent && !sent->nil ? complete_wire_value(*sent, param.type)
                                                      : empty_value(param.type, param.name, t_empty_lists::kept));
        else if (sent)
            reply.values.push_back(*sent);
        else if (kind != t_value_kind::list && kind != t_value_kind::text_list)
            reply.values.push_back(empty_value(param.type, param.name, t_empty_lists::kept));
    }
    return reply;
}

// Throws std::logic_error when the reply lacks the value. Callers rely on var_reply having put
// every var parameter in.
t_wire_node &reply_value(t_reply &reply, std::string_view name)
{
    if (t_wire_node *node = reply.value(name))
        return *node;
    throw std::logic_error("reply has no value " + std::string(name));
}

void set_outcome(t_reply &reply, std::string_view param, const t_store_error &error)
{
    t_wire_node &record = reply_value(reply, param);
    // error_number is written only when the record has that field, and the node keeps its existing
    // name.
    if (t_wire_node *number = record.child("error_number"))
        *number = t_wire_node::int32(number->name, error.number);
    set_text_field(record, "error_message", error.message);
}

// Starts from the empty t_soap_member, so any field not set here keeps the value of that empty
// record.
t_wire_node member_node(const t_member_fields &fields, const std::string &node_name)
{
    t_wire_node member = empty_value("t_soap_member", node_name, t_empty_lists::kept);
    set_text_field(member, "key", fields.key);
    set_text_field(member, "name", fields.name);
    set_text_field(member, "description", fields.description);
    set_text_field(member, "first_name", fields.first_name);
    set_text_field(member, "last_name", fields.last_name);
    member.set_bool_field("is_admin", fields.is_admin);
    set_text_field(member, "email_address", fields.email_address);
    set_text_field(member, "status", fields.status);
    return member;
}

// Reads the same fields member_node writes. No password field is read.
t_member_fields member_fields_from(const t_wire_node *record)
{
    t_member_fields fields;
    fields.key = text_field(record, "key");
    fields.name = text_field(record, "name");
    fields.description = text_field(record, "description");
    fields.first_name = text_field(record, "first_name");
    fields.last_name = text_field(record, "last_name");
    fields.email_address = text_field(record, "email_address");
    fields.status = text_field(record, "status");
    fields.is_admin = bool_field(record, "is_admin");
    return fields;
}

void clear_passwords(t_wire_node &member)
{
    set_text_field(member, "password", {});
    set_text_field(member, "password_confirm", {});
}

// Mirrors library_from field for field, so a record written and read back keeps its key, texts and
// three flags.
t_wire_node library_node(const t_library_record &library, const std::string &node_name)
{
    t_wire_node node = empty_value("t_soap_system_library", node_name, t_empty_lists::kept);
    set_text_field(node, "key", library.key);
    set_text_field(node, "name", library.name);
    set_text_field(node, "description", library.description);
    set_text_field(node, "header_filename", library.header_filename);
    set_text_field(node, "filename", library.filename);
    node.set_bool_field("is_system", library.is_system);
    node.set_bool_field("is_public", library.is_public);
    node.set_bool_field("is_ood", library.is_ood);
    return node;
}

t_library_record library_from(const t_wire_node *record)
{
    t_library_record library;
    library.key = text_field(record, "key");
    library.name = text_field(record, "name");
    library.description = text_field(record, "description");
    library.header_filename = text_field(record, "header_filename");
    library.filename = text_field(record, "filename");
    library.is_system = bool_field(record, "is_system");
    library.is_public = bool_field(record, "is_public");
    library.is_ood = bool_field(record, "is_ood");
    return library;
}

} // namespace standin
