#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin {

// The service's types as the stand-in knows them: written out here on their own, so that a
// mistake in the client's tables shows up as a disagreement instead of being shared.

// How a value travels. Simple kinds carry one node; records are object nodes; lists are array
// nodes. Type names: "string", "integer", "boolean", "TArrayOfStringRemotable" and the
// enumeration, record and list names.
enum class t_value_kind { text, integer, boolean, enumeration, record, list, text_list };

enum class t_param_kind { const_param, var_param, out_param };

struct t_field_def
{
    std::string name;
    std::string type;
};

struct t_record_def
{
    std::string name;
    std::string base;                  // empty for a record without a base
    std::vector<t_field_def> own_fields;
    std::vector<t_field_def> fields;   // every field on the wire, base fields first
};

struct t_list_def
{
    std::string name;
    std::string element_type;
    std::string item_name;             // node name of every element
};

struct t_enum_def
{
    std::string name;
    std::vector<std::string> values;
};

struct t_param_def
{
    std::string name;
    std::string type;
    t_param_kind kind = t_param_kind::const_param;

    bool is_sent() const { return kind != t_param_kind::out_param; }
    bool is_read_back() const { return kind != t_param_kind::const_param; }
};

struct t_operation_def
{
    std::string name;
    std::vector<t_param_def> params;
    std::string result_type;
};

inline constexpr std::string_view service_name = "INuvel";

// Classifies a type name; unknown names answer false.
bool value_kind_of(std::string_view type, t_value_kind &kind);

const t_record_def *find_record(std::string_view name);
const t_list_def *find_list(std::string_view name);
const t_enum_def *find_enum(std::string_view name);
const t_operation_def *find_operation(std::string_view name);

const std::vector<t_operation_def> &operations();
const std::vector<t_record_def> &records();
const std::vector<t_list_def> &lists();
const std::vector<t_enum_def> &enumerations();

} // namespace standin
