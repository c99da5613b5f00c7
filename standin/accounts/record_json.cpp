/*
 * Converts values of the service's types between wire nodes and JSON, choosing each case by the
 * kind that value_kind_of gives for the type name. wire_to_json walks a node recursively: record
 * fields follow the record's definition and list items follow the list's element type.
 * wire_from_json walks JSON the same way and builds a node that holds every field of each record.
 * complete_wire_value chains the two, so a node that lacks fields comes back with all of them. A
 * type name the table does not know throws std::invalid_argument in either direction.
 */
#include "record_json.h"

#include "standin/service_table.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace standin {
namespace {

// Throws rather than returning a default kind, so a type missing from the service table stops the
// conversion instead of yielding a value of some other shape.
t_value_kind kind_of(const std::string &type)
{
    t_value_kind kind{};
    if (!value_kind_of(type, kind))
        throw std::invalid_argument("unknown service type " + type);
    return kind;
}

// Element type and node name of a list type; the general list of texts is not in the table.
std::pair<std::string, std::string> element_of(const std::string &type)
{
    if (const t_list_def *list = find_list(type))
        return {list->element_type, list->item_name};
    // A type that find_list does not know is taken as a list of strings whose items are named
    // "item".
    return {"string", "item"};
}

QString json_text(const std::string &raw)
{
    // The length is passed explicitly, so the whole byte string is decoded, including any zero
    // bytes it holds.
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

QJsonValue wire_to_json(const t_wire_node &node, const std::string &type)
{
    switch (kind_of(type)) {
    case t_value_kind::text:
        return json_text(node.as_text());
    case t_value_kind::integer:
        return node.as_int32();
    case t_value_kind::boolean:
        return node.as_bool();
    case t_value_kind::enumeration:
        // Widened to qint64 so that the ordinal is stored as a JSON number.
        return static_cast<qint64>(node.as_int64());
    case t_value_kind::record: {
        // A nil record becomes JSON null, and wire_from_json turns null back into a nil object.
        if (node.nil)
            return QJsonValue::Null;
        QJsonObject object;
        for (const t_field_def &field : find_record(type)->fields) {
            // A field the node lacks is left out of the object; reading the object back gives that
            // field its empty value.
            if (const t_wire_node *child = node.child(field.name))
                object.insert(QString::fromStdString(field.name), wire_to_json(*child, field.type));
        }
        return object;
    }
    case t_value_kind::list:
    case t_value_kind::text_list: {
        const auto [element_type, item_name] = element_of(type);
        QJsonArray array;
        // Item names are not written, because reading back names each item with element_of's item
        // name.
        for (const t_wire_node &child : node.children)
            array.append(wire_to_json(child, element_type));
        return array;
    }
    }
    throw std::logic_error("unhandled value kind");
}

t_wire_node wire_from_json(const QJsonValue &value, const std::string &type, const std::string &node_name)
{
    switch (kind_of(type)) {
    case t_value_kind::text:
        // QJsonValue's toString, toInt and toBool give an empty string, 0 or false for a value of
        // another JSON type, so a wrong-shaped input still yields a node of the type.
        return t_wire_node::text(node_name, value.toString().toStdString());
    case t_value_kind::integer:
        return t_wire_node::int32(node_name, value.toInt());
    case t_value_kind::boolean:
        return t_wire_node::boolean(node_name, value.toBool());
    case t_value_kind::enumeration: {
        const auto count = static_cast<qint64>(find_enum(type)->values.size());
        const qint64 ordinal = value.toInteger();
        // An ordinal outside the enumeration falls back to 0. With three values, 5 and -1 both
        // become 0, and so does a non-number, because toInteger gives 0 for it.
        return t_wire_node::enumeration(node_name, ordinal >= 0 && ordinal < count ? ordinal : 0);
    }
    case t_value_kind::record: {
        // Any other non-object value reads as an empty object, so each field then takes its empty
        // value.
        if (value.isNull())
            return t_wire_node::nil_object(node_name);
        const QJsonObject object = value.toObject();
        t_wire_node record = t_wire_node::object(node_name);
        for (const t_field_def &field : find_record(type)->fields) {
            const QJsonValue field_value = object.value(QString::fromStdString(field.name));
            record.add(field_value.isUndefined() ? empty_value(field.type, field.name, t_empty_lists::kept)
                                                 : wire_from_json(field_value, field.type, field.name));
        }
        return record;
    }
    case t_value_kind::list:
    case t_value_kind::text_list: {
        const auto [element_type, item_name] = element_of(type);
        t_wire_node array = t_wire_node::array(node_name);
        // A value that is not an array yields an empty array node.
        for (const QJsonValue element : value.toArray())
            array.add(wire_from_json(element, element_type, item_name));
        return array;
    }
    }
    throw std::logic_error("unhandled value kind");
}

t_wire_node complete_wire_value(const t_wire_node &node, const std::string &type)
{
    // The node's own name is kept; only its content passes through JSON.
    return wire_from_json(wire_to_json(node, type), type, node.name);
}

} // namespace standin
