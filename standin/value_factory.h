#pragma once

#include "wire_node.h"

#include <string>

namespace standin {

// A filled-in value of a service type, for replies that have nothing better to say: every
// text holds its own field name (or the given seed), integers 7, booleans true, enumerations
// their last value, nested records filled the same way and every list one element, so that
// a reply exercises every shape the type can take.
t_wire_node make_value(const std::string &type, const std::string &node_name, const std::string &text_seed);

// Sets a simple field of a record node made above; answers false when there is no such field.
bool set_text_field(t_wire_node &record, std::string_view field, std::string value);
bool set_int32_field(t_wire_node &record, std::string_view field, std::int32_t value);
bool set_bool_field(t_wire_node &record, std::string_view field, bool value);

} // namespace standin
