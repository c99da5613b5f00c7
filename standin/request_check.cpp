/*
 * Checks a decoded request tree against the service table and collects each departure as a "path:
 * what" text. check_request descends ROOT, Body, the service target and the single operation node
 * through single_child. check_sequence then matches the sent parameters in order and calls
 * check_value on each. check_value recurses through records with check_sequence again and through
 * lists with check_items. add drops entries past the cap, so the walk still checks every node but
 * the list stays short.
 */
#include "request_check.h"

#include <type_traits>

namespace standin {
namespace {

std::string quoted(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

// A message may break the shape at every node; its fault names the first departure, so only
// the first few are kept.
constexpr std::size_t max_violations_per_message = 100;

void add(std::vector<std::string> &violations, const std::string &path, const std::string &what)
{
    // Later departures are dropped without notice; the walk goes on, so only the earliest ones are
    // kept.
    if (violations.size() < max_violations_per_message)
        violations.push_back(path + ": " + what);
}

bool check_code(const t_wire_node &node, std::int32_t code, const std::string &path,
                std::vector<std::string> &violations)
{
    if (node.code == code)
        return true;
    add(violations, path, "type code " + std::to_string(node.code) + ", expected " + std::to_string(code));
    return false;
}

// An object node that must be present: not nil, no inner value.
bool check_scope(const t_wire_node &node, const std::string &path, std::vector<std::string> &violations)
{
    if (!check_code(node, wire_code::object, path, violations))
        return false;
    // A nil object counts as a failure here, so the caller descends no further.
    if (node.nil) {
        add(violations, path, "nil object");
        return false;
    }
    if (!node.inner.empty())
        add(violations, path, "carries an inner value");
    return true;
}

// One wrapper scope with exactly one child of the wanted name (any name when wanted is empty).
const t_wire_node *single_child(const t_wire_node &scope, std::string_view wanted,
                                const std::string &path, std::vector<std::string> &violations)
{
    if (!check_scope(scope, path, violations))
        return nullptr;
    // With several children the departure is noted, but the first child is still returned and
    // checked; only an empty scope ends the walk here.
    if (scope.children.size() != 1) {
        add(violations, path, std::to_string(scope.children.size()) + " children, expected 1");
        if (scope.children.empty())
            return nullptr;
    }
    const t_wire_node &child = scope.children.front();
    // An empty wanted name accepts any child; check_request takes the operation node this way.
    if (!wanted.empty() && child.name != wanted) {
        add(violations, path, "child " + quoted(child.name) + ", expected " + quoted(wanted));
        return nullptr;
    }
    return &child;
}

bool is_list_type(const std::string &type)
{
    t_value_kind kind{};
    return value_kind_of(type, kind) && (kind == t_value_kind::list || kind == t_value_kind::text_list);
}

// The children of scope against the expected names and types, in order. A list may be left
// out (it is written only when it holds elements); everything else must be there.
template <typename T>
void check_sequence(const t_wire_node &scope, const std::vector<T> &expected, const std::string &path,
                    std::vector<std::string> &violations)
{
    // next walks the scope's children beside the expected entries. An entry that does not match at
    // next is missed without advancing. With expected a, b, c and children a, c, b is reported
    // missing with "c" in its place, and then c matches.
    std::size_t next = 0;
    for (const auto &entry : expected) {
        if constexpr (std::is_same_v<T, t_param_def>) {
            // A parameter whose is_sent() is false is neither matched nor reported missing.
            if (!entry.is_sent())
                continue;
        }
        const std::string entry_path = path + "/" + entry.name;
        if (next < scope.children.size() && scope.children[next].name == entry.name) {
            check_value(scope.children[next], entry.type, entry_path, violations);
            ++next;
        } else if (!is_list_type(entry.type)) {
            add(violations, entry_path,
                next < scope.children.size() ? "missing, found " + quoted(scope.children[next].name) + " in its place"
                                             : "missing");
        }
    }
    // Every child left over after the expected entries is reported as unexpected.
    for (; next < scope.children.size(); ++next)
        add(violations, path, "unexpected node " + quoted(scope.children[next].name));
}

void check_items(const t_wire_node &node, const std::string &element_type, const std::string &item_name,
                 const std::string &path, std::vector<std::string> &violations)
{
    if (!check_code(node, wire_code::array, path, violations))
        return;
    // The items are still checked after this, though there are none to check.
    if (node.children.empty())
        add(violations, path, "empty list written (an empty list sends no node)");
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const auto &item = node.children[i];
        const std::string item_path = path + "[" + std::to_string(i) + "]";
        // A wrongly named item is noted, yet its value is checked against the element type anyway.
        if (item.name != item_name)
            add(violations, item_path, "item named " + quoted(item.name) + ", expected " + quoted(item_name));
        check_value(item, element_type, item_path, violations);
    }
}

} // namespace

const t_wire_node *t_call::param(std::string_view name) const
{
    return parameters ? parameters->child(name) : nullptr;
}

const std::string &t_call::text(std::string_view name) const
{
    static const std::string none;
    return parameters ? parameters->text_field(name) : none;
}

bool t_call::hold_reply_bytes(std::size_t bytes, std::string &refusal) const
{
    if (!reply_share || reply_share->hold(bytes))
        return true;
    refusal = reply_share->refusal();
    return false;
}

void check_value(const t_wire_node &node, const std::string &type, const std::string &path,
                 std::vector<std::string> &violations)
{
    t_value_kind kind{};
    if (!value_kind_of(type, kind)) {
        add(violations, path, "unknown type " + quoted(type));
        return;
    }
    switch (kind) {
    case t_value_kind::text:
        check_code(node, wire_code::text, path, violations);
        return;
    case t_value_kind::integer:
        check_code(node, wire_code::int32, path, violations);
        return;
    case t_value_kind::boolean:
        // raw[0] is read only once the type code matches; any byte but 0 or 1 is reported as an
        // unsigned number.
        if (check_code(node, wire_code::boolean, path, violations) && node.raw[0] != 0 && node.raw[0] != 1)
            add(violations, path, "boolean byte " + std::to_string(static_cast<unsigned char>(node.raw[0])));
        return;
    case t_value_kind::enumeration:
        if (check_code(node, wire_code::enumeration, path, violations)) {
            // The ordinal must index the enum's value list: with three values, 0 to 2 pass, while
            // 3 or -1 is reported.
            const auto ordinal = node.as_int64();
            const auto count = static_cast<std::int64_t>(find_enum(type)->values.size());
            if (ordinal < 0 || ordinal >= count)
                add(violations, path, "ordinal " + std::to_string(ordinal) + " outside " + type);
        }
        return;
    case t_value_kind::record: {
        // Unlike check_scope, a nil record is accepted here, and its fields go unchecked.
        if (!check_code(node, wire_code::object, path, violations) || node.nil)
            return;
        if (!node.inner.empty())
            add(violations, path, "carries an inner value");
        check_sequence(node, find_record(type)->fields, path, violations);
        return;
    }
    case t_value_kind::list: {
        const t_list_def *list = find_list(type);
        check_items(node, list->element_type, list->item_name, path, violations);
        return;
    }
    case t_value_kind::text_list:
        // Text lists always carry string elements under the item name "item".
        check_items(node, "string", "item", path, violations);
        return;
    }
}

const t_operation_def *check_request(const t_wire_node &root, std::vector<std::string> &violations,
                                     const t_wire_node *&operation_node)
{
    // Cleared first, so every early return leaves it null.
    operation_node = nullptr;
    // A wrong root name is noted, but the walk still goes into the root's children.
    if (root.name != "ROOT")
        add(violations, "ROOT", "root node named " + quoted(root.name));
    const t_wire_node *body = single_child(root, "Body", "ROOT", violations);
    // Each level descends only when the one above gave a node, so the first broken level ends the
    // chain with a null call.
    const t_wire_node *target = body ? single_child(*body, service_name, "Body", violations) : nullptr;
    const t_wire_node *call = target ? single_child(*target, "", std::string(service_name), violations) : nullptr;
    if (!call)
        return nullptr;
    const t_operation_def *operation = find_operation(call->name);
    if (!operation) {
        add(violations, std::string(service_name), "unknown operation " + quoted(call->name));
        return nullptr;
    }
    // Set before the operation node's own scope check, so callers have the node even when its
    // shape is broken.
    operation_node = call;
    // Parameters are checked only when the operation node is a present, plain object.
    if (check_scope(*call, operation->name, violations))
        check_sequence(*call, operation->params, operation->name, violations);
    return operation;
}

} // namespace standin
