#pragma once

#include "wire_node.h"

#include <string>

namespace standin {

// A filled-in value of a service type, for replies that have nothing better to say: every
// text holds its own field name (or the given seed), integers 7, booleans true, enumerations
// their last value, nested records filled the same way and every list one element, so that
// a reply exercises every shape the type can take.
t_wire_node make_value(const std::string &type, const std::string &node_name, const std::string &text_seed);

// Whether the lists inside an empty record are there, empty, or left out (on the wire an empty
// list sends no node).
enum class t_empty_lists { kept, left_out };

// The empty value of a service type: empty texts, zeros, false, the first value of an
// enumeration, records with every field made the same way; a list type gives an empty array.
t_wire_node empty_value(const std::string &type, const std::string &node_name, t_empty_lists lists);

} // namespace standin
