#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// Type codes of the binary encoding that the stand-in reads and writes.
namespace wire_code {
inline constexpr std::int32_t int32 = 6;
inline constexpr std::int32_t boolean = 9;
inline constexpr std::int32_t enumeration = 12;
inline constexpr std::int32_t text = 17;
inline constexpr std::int32_t wide_text = 18;
inline constexpr std::int32_t unicode_text = 19;
inline constexpr std::int32_t object = 30;
inline constexpr std::int32_t array = 31;
// No code of the wire: a node kept as its own bytes (see t_encoded_array).
inline constexpr std::int32_t encoded = 0;
} // namespace wire_code

// One node of a message tree. Scalars keep their value bytes as they travel (for a text the
// bytes after the count); objects and arrays keep their children in order.
struct t_wire_node
{
    std::int32_t code = wire_code::object;
    std::string name;
    std::string raw;                 // scalar value bytes
    bool nil = false;                // objects only
    std::vector<t_wire_node> children;
    std::vector<t_wire_node> inner;  // an object's inner value, when the message carried one

    static t_wire_node text(std::string name, std::string value);
    static t_wire_node int32(std::string name, std::int32_t value);
    static t_wire_node boolean(std::string name, bool value);
    static t_wire_node enumeration(std::string name, std::int64_t ordinal);
    static t_wire_node object(std::string name);
    static t_wire_node nil_object(std::string name);
    static t_wire_node array(std::string name);

    bool is_object() const { return code == wire_code::object; }
    bool is_array() const { return code == wire_code::array; }

    // Value readers for the codes above; a node of another code reads as zero.
    std::int32_t as_int32() const;
    std::int64_t as_int64() const;
    bool as_bool() const;
    const std::string &as_text() const { return raw; }

    // First child of that exact name, or null.
    const t_wire_node *child(std::string_view child_name) const;
    t_wire_node *child(std::string_view child_name);

    // Typed fields of a record node. A field that is missing or of another type reads as
    // empty, 0, false or null; a setter changes a field of its type that is there and answers
    // whether there was one.
    const std::string &text_field(std::string_view field) const;
    std::int32_t int32_field(std::string_view field) const;
    bool bool_field(std::string_view field) const;
    const t_wire_node *record_field(std::string_view field) const; // a record that is not nil
    bool set_text_field(std::string_view field, std::string value);
    bool set_int32_field(std::string_view field, std::int32_t value);
    bool set_bool_field(std::string_view field, bool value);

    t_wire_node &add(t_wire_node node);
};

inline constexpr std::size_t max_nesting_depth = 64;

// A decoded tree is larger than its message: every node is a record of its own, however few
// bytes it took on the wire. Decoding counts the records and the bytes they hold as it makes
// them and refuses a message whose tree would pass its budget: factor times the message's
// size, and never less than the floor, which keeps small messages of many short fields in.
inline constexpr int default_decode_budget_factor = 8;
inline constexpr std::size_t min_decode_budget_bytes = 4 * 1024 * 1024;
std::size_t decode_budget_bytes(std::size_t message_size, int factor);

// Asked, before the tree grows, for room for that many bytes of tree in all; false when the
// server has none to give now.
using t_tree_room = std::function<bool(std::size_t tree_bytes)>;

// Decodes one message. Every count is checked against the bytes left, and against the
// budget and the room given, before anything is allocated for it; bytes after the root node
// are reported through trailing_bytes.
bool decode_message(std::string_view bytes, t_wire_node &root, std::string &error,
                    std::size_t *trailing_bytes = nullptr,
                    int budget_factor = default_decode_budget_factor, const t_tree_room &room = {});

std::string encode_message(const t_wire_node &root);
// Whether encoding the tree gives exactly these bytes; nothing is encoded into memory for it.
bool encodes_as(const t_wire_node &root, std::string_view bytes);
// The bytes a node takes on the wire.
std::size_t encoded_size(const t_wire_node &node);

// A list whose items are encoded as they are added, for long listings: it takes the memory of
// its bytes alone, and its node goes on the wire as the array of those items would.
class t_encoded_array
{
public:
    // `item_bytes`: what the items will take, when known, so that the bytes are laid out once.
    explicit t_encoded_array(std::string name, std::size_t item_bytes = 0);
    void add(const t_wire_node &item);
    // The array as a node kept as its encoding: it goes on the wire as its bytes, keeps its
    // name and has no fields to read. The list starts empty again.
    t_wire_node take_node();

private:
    std::string m_name;
    std::string m_bytes; // type code, name and item count, then the items
    std::int32_t m_count = 0;
};

void append_int32(std::string &out, std::int32_t value);
void append_text(std::string &out, std::string_view text);

} // namespace standin
