/*
 * Builds sample values of service types as wire nodes, looking each type up in the service table
 * and recursing through records and lists. make_value gives every leaf a value that is not a
 * default, while empty_value gives defaults and can drop list fields from records. Both throw
 * std::invalid_argument for a type the table does not know, including one met deep inside a
 * record.
 */
#include "value_factory.h"

#include "service_table.h"

#include <stdexcept>

namespace standin {

t_wire_node make_value(const std::string &type, const std::string &node_name, const std::string &text_seed)
{
    t_value_kind kind{};
    if (!value_kind_of(type, kind))
        throw std::invalid_argument("unknown service type " + type);
    switch (kind) {
    case t_value_kind::text:
        return t_wire_node::text(node_name, text_seed);
    case t_value_kind::integer:
        return t_wire_node::int32(node_name, 7);
    case t_value_kind::boolean:
        return t_wire_node::boolean(node_name, true);
    case t_value_kind::enumeration:
        // The ordinal is the count of values minus one, so an enumeration of three values gives
        // ordinal 2.
        return t_wire_node::enumeration(node_name, static_cast<std::int64_t>(find_enum(type)->values.size()) - 1);
    case t_value_kind::record: {
        t_wire_node record = t_wire_node::object(node_name);
        // Each field is seeded with its own name, not the caller's seed, so a text field "title"
        // holds "title".
        for (const auto &field : find_record(type)->fields)
            record.add(make_value(field.type, field.name, field.name));
        return record;
    }
    case t_value_kind::list: {
        const t_list_def *list = find_list(type);
        t_wire_node array = t_wire_node::array(node_name);
        // The element's seed extends the list's: a seed "names" gives a text element "names 1".
        array.add(make_value(list->element_type, list->item_name, text_seed + " 1"));
        return array;
    }
    case t_value_kind::text_list: {
        t_wire_node array = t_wire_node::array(node_name);
        // A text list has no definition to look up; its one element is always a text node named
        // "item".
        array.add(t_wire_node::text("item", text_seed + " 1"));
        return array;
    }
    }
    throw std::logic_error("unhandled value kind");
}

t_wire_node empty_value(const std::string &type, const std::string &node_name, t_empty_lists lists)
{
    t_value_kind kind{};
    if (!value_kind_of(type, kind))
        throw std::invalid_argument("unknown service type " + type);
    switch (kind) {
    case t_value_kind::text:
        return t_wire_node::text(node_name, std::string());
    case t_value_kind::integer:
        return t_wire_node::int32(node_name, 0);
    case t_value_kind::boolean:
        return t_wire_node::boolean(node_name, false);
    case t_value_kind::enumeration:
        return t_wire_node::enumeration(node_name, 0);
    case t_value_kind::record: {
        t_wire_node record = t_wire_node::object(node_name);
        for (const auto &field : find_record(type)->fields) {
            t_value_kind field_kind{};
            value_kind_of(field.type, field_kind);
            const bool is_list = field_kind == t_value_kind::list || field_kind == t_value_kind::text_list;
            // With left_out, a list field gets no node at all, the same as an empty list on the
            // wire; every other field is added, made empty the same way.
            if (!is_list || lists == t_empty_lists::kept)
                record.add(empty_value(field.type, field.name, lists));
        }
        return record;
    }
    case t_value_kind::list:
    case t_value_kind::text_list:
        return t_wire_node::array(node_name);
    }
    throw std::logic_error("unhandled value kind");
}

} // namespace standin
