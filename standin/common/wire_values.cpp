/*
 * Converts between QString and the UTF-8 strings of wire nodes, reads call parameters and record
 * fields, and builds records and replies. A missing, nil or non-object record reads as absent, so
 * its fields come back as empty text, false or null. put_field and text_list look up the service
 * table's definitions to order fields and name list items.
 */
#include "wire_values.h"

#include "standin/service_table.h"

#include <algorithm>
#include <stdexcept>

namespace standin {

QString from_wire(const std::string &bytes)
{
    // The bytes are taken by their length, so a zero byte does not end the text.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string to_wire(const QString &text)
{
    return text.toStdString();
}

QString text_param(const t_call &call, std::string_view name)
{
    return from_wire(call.text(name));
}

int int_param(const t_call &call, std::string_view name)
{
    const t_wire_node *node = call.param(name);
    // An absent parameter reads as 0.
    return node ? node->as_int32() : 0;
}

const t_wire_node *record_param(const t_call &call, std::string_view name)
{
    const t_wire_node *node = call.param(name);
    return node && node->is_object() && !node->nil ? node : nullptr;
}

QString session_param(const t_call &call, std::string_view name)
{
    // The session id is the record's "name" field; it is empty when the record is absent.
    return text_field(record_param(call, name), "name");
}

QString text_field(const t_wire_node *record, std::string_view field)
{
    return record ? from_wire(record->text_field(field)) : QString();
}

bool bool_field(const t_wire_node *record, std::string_view field)
{
    return record && record->bool_field(field);
}

const t_wire_node *record_field(const t_wire_node *record, std::string_view field)
{
    return record ? record->record_field(field) : nullptr;
}

void set_text_field(t_wire_node &record, std::string_view field, const QString &text)
{
    record.set_text_field(field, to_wire(text));
}

t_wire_node record_or_blank(const t_wire_node *sent, const std::string &type, const std::string &node_name)
{
    if (sent && sent->is_object() && !sent->nil)
        return *sent;
    // Anything but a present object record gives a blank record of the type, with its lists left
    // out.
    return empty_value(type, node_name, t_empty_lists::left_out);
}

QStringList text_items(const t_wire_node *list)
{
    QStringList texts;
    if (!list || !list->is_array())
        return texts;
    for (const t_wire_node &item : list->children)
        texts.append(from_wire(item.as_text()));
    return texts;
}

void put_field(t_wire_node &record, const std::string &record_type, t_wire_node value)
{
    auto &children = record.children;
    // Drops any field of the same name first, so a put replaces the field instead of adding a
    // duplicate.
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const t_wire_node &child) { return child.name == value.name; }),
                   children.end());
    // An empty list is not stored, so putting one clears the field.
    if (value.is_array() && value.children.empty())
        return;
    children.push_back(std::move(value));

    const t_record_def *definition = find_record(record_type);
    if (!definition)
        return;
    const auto position = [definition](const t_wire_node &node) {
        const auto &fields = definition->fields;
        const auto it = std::find_if(fields.begin(), fields.end(),
                                     [&](const t_field_def &field) { return field.name == node.name; });
        // A field the definition lacks gets position fields.size(). With fields a, b, c and
        // children c, x, a, the positions are 2, 3, 0, so the order becomes a, c, x; stable_sort
        // keeps undefined fields in their order.
        return it - fields.begin();
    };
    std::stable_sort(children.begin(), children.end(),
                     [&](const t_wire_node &a, const t_wire_node &b) { return position(a) < position(b); });
}

t_wire_node text_list(const std::string &list_type, const std::string &node_name, const QStringList &texts)
{
    t_wire_node list = t_wire_node::array(node_name);
    const t_list_def *definition = find_list(list_type);
    // When the list type has no definition, the items are named "item".
    const std::string item_name = definition ? definition->item_name : std::string("item");
    for (const QString &text : texts)
        list.add(t_wire_node::text(item_name, to_wire(text)));
    return list;
}

t_reply result_reply(bool result, std::vector<t_wire_node> values)
{
    t_reply reply;
    reply.values.reserve(values.size() + 1);
    // "result" is always the first value, followed by the given values in their order.
    reply.values.push_back(t_wire_node::boolean("result", result));
    for (t_wire_node &value : values)
        reply.values.push_back(std::move(value));
    return reply;
}

} // namespace standin
