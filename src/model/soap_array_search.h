#pragma once

#include <QString>

class t_soap_list;

// Searches of a service list of records. Elements marked is_deleted never match; lists of
// texts hold no records and match nothing.

// Some element has exactly this key.
bool soap_array_has_key(const QString &key, const t_soap_list &records);
// Some element has exactly this name.
bool soap_array_has_name(const QString &name, const t_soap_list &records);
// Some element's name, from its last "\" or "/" on, equals the given name without regard to
// letter case (the given name is taken whole).
bool soap_array_has_name_ci(const QString &name, const t_soap_list &records);
