#include "handler_support.h"

#include "record_json.h"

#include "standin/service_table.h"

#include <stdexcept>

namespace standin {

QString text_param(const t_call &call, std::string_view name)
{
    const t_wire_node *node = call.param(name);
    return node ? QString::fromStdString(node->as_text()) : QString();
}

int int_param(const t_call &call, std::string_view name)
{
    const t_wire_node *node = call.param(name);
    return node ? node->as_int32() : 0;
}

const t_wire_node *record_param(const t_call &call, std::string_view name)
{
    const t_wire_node *node = call.param(name);
    return node && node->is_object() && !node->nil ? node : nullptr;
}

QString field_text(const t_wire_node *record, std::string_view field)
{
    const t_wire_node *node = record ? record->child(field) : nullptr;
    return node ? QString::fromStdString(node->as_text()) : QString();
}

bool field_flag(const t_wire_node *record, std::string_view field)
{
    const t_wire_node *node = record ? record->child(field) : nullptr;
    return node && node->as_bool();
}

void set_field_text(t_wire_node &record, std::string_view field, const QString &value)
{
    if (t_wire_node *node = record.child(field))
        *node = t_wire_node::text(node->name, value.toStdString());
}

void set_field_flag(t_wire_node &record, std::string_view field, bool value)
{
    if (t_wire_node *node = record.child(field))
        *node = t_wire_node::boolean(node->name, value);
}

QString session_param(const t_call &call, std::string_view name)
{
    return field_text(record_param(call, name), "name");
}

t_reply var_reply(const t_call &call, std::optional<t_wire_node> result)
{
    t_reply reply;
    if (result) {
        result->name = "result";
        reply.values.push_back(std::move(*result));
    }
    for (const t_param_def &param : call.operation->params) {
        if (param.kind != t_param_kind::var_param)
            continue;
        t_value_kind kind{};
        value_kind_of(param.type, kind);
        const t_wire_node *sent = call.param(param.name);
        if (kind == t_value_kind::record)
            reply.values.push_back(sent && !sent->nil ? complete_wire_value(*sent, param.type)
                                                      : default_wire_value(param.type, param.name));
        else if (sent)
            reply.values.push_back(*sent);
        else if (kind != t_value_kind::list && kind != t_value_kind::text_list)
            reply.values.push_back(default_wire_value(param.type, param.name));
    }
    return reply;
}

t_wire_node &reply_value(t_reply &reply, std::string_view name)
{
    if (t_wire_node *node = reply.value(name))
        return *node;
    throw std::logic_error("reply has no value " + std::string(name));
}

void set_outcome(t_reply &reply, std::string_view param, const t_store_error &error)
{
    t_wire_node &record = reply_value(reply, param);
    if (t_wire_node *number = record.child("error_number"))
        *number = t_wire_node::int32(number->name, error.number);
    set_field_text(record, "error_message", error.message);
}

t_wire_node member_node(const t_member_fields &fields, const std::string &node_name)
{
    t_wire_node member = default_wire_value("t_soap_member", node_name);
    set_field_text(member, "key", fields.key);
    set_field_text(member, "name", fields.name);
    set_field_text(member, "description", fields.description);
    set_field_text(member, "first_name", fields.first_name);
    set_field_text(member, "last_name", fields.last_name);
    set_field_flag(member, "is_admin", fields.is_admin);
    set_field_text(member, "email_address", fields.email_address);
    set_field_text(member, "status", fields.status);
    return member;
}

t_member_fields member_fields_from(const t_wire_node *record)
{
    t_member_fields fields;
    fields.key = field_text(record, "key");
    fields.name = field_text(record, "name");
    fields.description = field_text(record, "description");
    fields.first_name = field_text(record, "first_name");
    fields.last_name = field_text(record, "last_name");
    fields.email_address = field_text(record, "email_address");
    fields.status = field_text(record, "status");
    fields.is_admin = field_flag(record, "is_admin");
    return fields;
}

void clear_passwords(t_wire_node &member)
{
    set_field_text(member, "password", {});
    set_field_text(member, "password_confirm", {});
}

t_wire_node library_node(const t_library_record &library, const std::string &node_name)
{
    t_wire_node node = default_wire_value("t_soap_system_library", node_name);
    set_field_text(node, "key", library.key);
    set_field_text(node, "name", library.name);
    set_field_text(node, "description", library.description);
    set_field_text(node, "header_filename", library.header_filename);
    set_field_text(node, "filename", library.filename);
    set_field_flag(node, "is_system", library.is_system);
    set_field_flag(node, "is_public", library.is_public);
    set_field_flag(node, "is_ood", library.is_ood);
    return node;
}

t_library_record library_from(const t_wire_node *record)
{
    t_library_record library;
    library.key = field_text(record, "key");
    library.name = field_text(record, "name");
    library.description = field_text(record, "description");
    library.header_filename = field_text(record, "header_filename");
    library.filename = field_text(record, "filename");
    library.is_system = field_flag(record, "is_system");
    library.is_public = field_flag(record, "is_public");
    library.is_ood = field_flag(record, "is_ood");
    return library;
}

} // namespace standin
