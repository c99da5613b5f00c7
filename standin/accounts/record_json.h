#pragma once

#include "standin/value_factory.h"
#include "standin/wire_node.h"

#include <QJsonValue>

#include <string>

namespace standin {

// Values of the service's types kept on disk as JSON: a record is an object keyed by its
// field names, a list an array, an enumeration its ordinal, a text its UTF-8 string and a
// nil record null. Reading back builds a complete node of the type, so what a file lacks,
// or holds with the wrong shape, takes the type's empty value (lists kept, empty) instead of
// reaching a reply.

QJsonValue wire_to_json(const t_wire_node &node, const std::string &type);
t_wire_node wire_from_json(const QJsonValue &value, const std::string &type, const std::string &node_name);

// A copy of the node as a complete value of the type (fields it lacks take their defaults).
t_wire_node complete_wire_value(const t_wire_node &node, const std::string &type);

} // namespace standin
