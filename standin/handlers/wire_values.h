#pragma once

#include "standin/operation_dispatch.h"
#include "standin/wire_node.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace standin {

// Texts travel as UTF-8; handlers work with QString.
QString from_wire(const std::string &bytes);
std::string to_wire(const QString &text);

// A value of a service type at its defaults: empty texts, zeros, false, the first value of an
// enumeration, nested records made the same way. A record leaves its lists out (an empty list
// sends no node); a list type gives an empty array node.
t_wire_node blank_value(const std::string &type, const std::string &node_name);

// A copy of a sent record, or a blank one when the request carried none or a nil one, so that a
// var record can always be answered in full.
t_wire_node record_or_blank(const t_wire_node *sent, const std::string &type, const std::string &node_name);

// Fields of a sent record; a missing field reads as empty text, false or null.
QString text_field(const t_wire_node *record, std::string_view field);
bool bool_field(const t_wire_node *record, std::string_view field);
const t_wire_node *record_field(const t_wire_node *record, std::string_view field);

// The texts of a sent list of texts (none for a list the request left out).
QStringList text_items(const t_wire_node *list);

// Puts a field into a record node of the given type, replacing the field of that name and
// keeping the record's field order. An empty list is removed instead (it sends no node).
void put_field(t_wire_node &record, const std::string &record_type, t_wire_node value);
void put_text(t_wire_node &record, const std::string &record_type, const std::string &field, const QString &text);

// A list of texts as the list type names its items ("_item" for standard output lines).
t_wire_node text_list(const std::string &list_type, const std::string &node_name, const QStringList &texts);

// A reply whose boolean result comes first, then the var and out values in the operation's order.
t_reply result_reply(bool result, std::vector<t_wire_node> values);

} // namespace standin
