#pragma once

#include "standin/operation_dispatch.h"
#include "standin/value_factory.h"
#include "standin/wire_node.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace standin {

// The service's values as the handlers read and write them: texts travel as UTF-8, handlers
// work with QString. The typed fields are the wire node's own (t_wire_node::text_field, ...);
// these take a record that may be absent, which reads as empty, false or null.

QString from_wire(const std::string &bytes);
std::string to_wire(const QString &text);

// Parameters of a call; one the request left out reads as empty, 0 or null.
QString text_param(const t_call &call, std::string_view name);
int int_param(const t_call &call, std::string_view name);
// A record parameter that was sent and is not nil; null otherwise.
const t_wire_node *record_param(const t_call &call, std::string_view name);
// The session id that a session-like record parameter (session, project message) carries.
QString session_param(const t_call &call, std::string_view name);

// Fields of a record.
QString text_field(const t_wire_node *record, std::string_view field);
bool bool_field(const t_wire_node *record, std::string_view field);
const t_wire_node *record_field(const t_wire_node *record, std::string_view field);
void set_text_field(t_wire_node &record, std::string_view field, const QString &text);

// The texts of a sent list of texts (none for a list the request left out).
QStringList text_items(const t_wire_node *list);

// A copy of a sent record, or an empty one (its lists left out) when the request carried none
// or a nil one, so that a var record can always be answered in full.
t_wire_node record_or_blank(const t_wire_node *sent, const std::string &type, const std::string &node_name);

// Puts a field into a record node of the given type, replacing the field of that name or
// adding it where the type has it. An empty list is removed instead (it sends no node).
void put_field(t_wire_node &record, const std::string &record_type, t_wire_node value);

// A list of texts as the list type names its items ("_item" for standard output lines).
t_wire_node text_list(const std::string &list_type, const std::string &node_name, const QStringList &texts);

// A reply whose boolean result comes first, then the var and out values in the operation's order.
t_reply result_reply(bool result, std::vector<t_wire_node> values);

} // namespace standin
