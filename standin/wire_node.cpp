/*
 * Turns a binary message into a tree of t_wire_node and back. On the wire, every node starts with
 * a 4-byte big-endian type code and a length-prefixed name. Texts follow with a count, objects
 * with a nil flag, children and an optional inner node, arrays with a child count, and other codes
 * with a fixed number of value bytes. t_decoder walks the bytes once, checks each count against
 * the bytes left, and charges the memory the tree will take to a budget and an optional room
 * callback. encode_node writes a tree to a sink that either appends or compares, and
 * t_encoded_array encodes items as they come, so a long list is held only as bytes.
 */
#include "wire_node.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace standin {
namespace {

// Writes the low `bytes` bytes of value, most significant first: 258 with 4 gives 00 00 01 02.
std::string big_endian(std::uint64_t value, int bytes)
{
    std::string out(static_cast<std::size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    return out;
}

// Reads up to 8 bytes as an unsigned big-endian number; with more than 8, only the last 8 count.
std::uint64_t from_big_endian(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (char c : bytes)
        value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

// Bytes of the value that follows the name, for the codes of fixed size; -1 for the others.
int fixed_value_size(std::int32_t code)
{
    // Codes 20 to 29 carry no value bytes. Codes 17 to 19, 30 and 31 are handled before this is
    // asked, so every code from 1 to 31 gets a size.
    switch (code) {
    case 1: case 2: case 9: case 10: return 1;
    case 3: case 4: case 11: return 2;
    case 5: case 6: case 13: return 4;
    case 7: case 8: case 12: case 14: case 16: return 8;
    case 15: return 10;
    default: return code >= 20 && code <= 29 ? 0 : -1;
    }
}

// The smallest node on the wire: a type code and an empty name.
constexpr std::size_t min_node_size = 8;

// Strings up to this length live inside the node; longer ones cost their bytes, their end and
// what the heap takes for a block besides.
constexpr std::size_t inline_text_bytes = 15;
constexpr std::size_t heap_block_overhead = 16;

// Decodes one message from front to back. m_pos is the only cursor and m_spent is the memory
// charged so far. The first failure stores its text in m_error, and every caller up the recursion
// returns false without reading further.
class t_decoder
{
public:
    t_decoder(std::string_view bytes, std::size_t budget, const t_tree_room &room)
        : m_bytes(bytes), m_budget(budget), m_room(room)
    {
    }

    // Counts memory the tree is about to take; false once the budget is spent or no room is
    // given for it.
    bool spend(std::size_t bytes)
    {
        // m_spent never passes m_budget, so the subtraction cannot wrap, and comparing with what
        // is left avoids adding m_spent + bytes. Example: with a 4 MiB budget and all but 10 bytes
        // of it spent, a charge of 11 bytes is refused.
        if (bytes > m_budget - m_spent)
            return fail("decoding needs more than " + std::to_string(m_budget) + " bytes of memory for a message of "
                        + std::to_string(m_bytes.size()) + " bytes");
        // The callback gets the tree's total so far, not the increment, so it can weigh the whole
        // tree against what the server can give.
        if (m_room && !m_room(m_spent + bytes))
            return fail("no room to decode a message of " + std::to_string(m_bytes.size()) + " bytes now");
        m_spent += bytes;
        return true;
    }

    bool node(t_wire_node &out, std::size_t depth)
    {
        // The root is at depth 0, and children and inner values each go one level deeper, so a
        // node 65 levels below the root fails.
        if (depth > max_nesting_depth)
            return fail("nesting deeper than " + std::to_string(max_nesting_depth) + " levels");
        if (!int32(out.code) || !text(out.name))
            return false;
        // The range is checked before any value is read, so code 0, the marker for an encoded
        // node, can never come from the wire.
        if (out.code < 1 || out.code > 31)
            return fail("type code " + std::to_string(out.code) + " of node \"" + out.name + "\" is outside 1 to 31");
        if (out.code == wire_code::text)
            return text(out.raw);
        if (out.code == wire_code::wide_text || out.code == wire_code::unicode_text)
            return wide_text(out.raw);
        if (out.code == wire_code::object)
            return object(out, depth);
        if (out.code == wire_code::array)
            return children(out, depth);
        // Every code left here has a size from 0 to 10, so the cast never sees -1.
        return take(static_cast<std::size_t>(fixed_value_size(out.code)), out.raw);
    }

    std::size_t left() const { return m_bytes.size() - m_pos; }
    const std::string &error() const { return m_error; }

private:
    bool object(t_wire_node &out, std::size_t depth)
    {
        std::string flag;
        if (!take(1, flag))
            return false;
        // A non-zero flag byte means nil: the object ends there, with no children and no inner
        // flag.
        out.nil = flag[0] != 0;
        if (out.nil)
            return true;
        if (!children(out, depth) || !take(1, flag))
            return false;
        // A second flag byte says whether one inner node follows; it is decoded one level deeper
        // into out.inner.
        if (flag[0] == 0)
            return true;
        if (!spend(sizeof(t_wire_node)))
            return false;
        out.inner.emplace_back();
        return node(out.inner.back(), depth + 1);
    }

    bool children(t_wire_node &out, std::size_t depth)
    {
        std::int32_t count = 0;
        if (!int32(count))
            return false;
        if (count < 0)
            return fail("negative count " + std::to_string(count) + " in node \"" + out.name + "\"");
        // Every child takes at least 8 bytes, so 100 bytes left allow at most 12 children; a
        // larger count fails before any memory is reserved.
        if (static_cast<std::size_t>(count) > left() / min_node_size)
            return fail("count " + std::to_string(count) + " in node \"" + out.name + "\" passes the end of the message");
        // The count is paid for before the children are made, so a count that promises more
        // than is sent costs no more than the budget.
        if (!spend(static_cast<std::size_t>(count) * sizeof(t_wire_node)))
            return false;
        // The reservation is already covered by the charge above; a count of 0 reserves nothing.
        out.children.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            if (!node(out.children.emplace_back(), depth + 1))
                return false;
        return true;
    }

    bool int32(std::int32_t &value)
    {
        std::string bytes;
        if (!take(4, bytes))
            return false;
        // Reinterprets the 32-bit pattern as signed: FF FF FF FF reads as -1.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(from_big_endian(bytes)));
        return true;
    }

    bool text(std::string &out)
    {
        std::int32_t count = 0;
        if (!int32(count))
            return false;
        if (count < 0)
            return fail("negative text length " + std::to_string(count));
        return take(static_cast<std::size_t>(count), out);
    }

    bool wide_text(std::string &out)
    {
        std::int32_t units = 0;
        if (!int32(units))
            return false;
        if (units < 0)
            return fail("negative text length " + std::to_string(units));
        // Each unit is two bytes, so 7 units need 14. Comparing the units with half of what is
        // left avoids computing units * 2 for a huge count.
        if (static_cast<std::size_t>(units) > left() / 2)
            return fail("message ends inside a text");
        return take(static_cast<std::size_t>(units) * 2, out);
    }

    bool take(std::size_t count, std::string &out)
    {
        if (count > left())
            return fail("message ends inside a node");
        // Values up to 15 bytes fit in the string's own storage and are not charged; a 100-byte
        // text is charged 100 + 1 + 16 = 117 bytes.
        if (count > inline_text_bytes && !spend(count + 1 + heap_block_overhead))
            return false;
        out.assign(m_bytes.substr(m_pos, count));
        m_pos += count;
        return true;
    }

    bool fail(std::string text)
    {
        m_error = std::move(text);
        return false;
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
    std::size_t m_budget;
    const t_tree_room &m_room;
    std::size_t m_spent = 0;
    std::string m_error;
};

// Where encode_node puts a message: a string it grows, or the bytes of a message it is
// compared with.
class t_appending_sink
{
public:
    explicit t_appending_sink(std::string &out) : m_out(out) {}
    void put(std::string_view bytes) { m_out += bytes; }

private:
    std::string &m_out;
};

class t_comparing_sink
{
public:
    // Checks written bytes against the expected ones without storing them. Once a piece differs,
    // the sink stays mismatched, and matched() also needs every expected byte used, so an encoding
    // that is only a prefix fails.
    explicit t_comparing_sink(std::string_view expected) : m_rest(expected) {}
    void put(std::string_view bytes)
    {
        m_same = m_same && m_rest.substr(0, bytes.size()) == bytes;
        if (m_same)
            m_rest.remove_prefix(bytes.size());
    }
    bool matched() const { return m_same && m_rest.empty(); }

private:
    std::string_view m_rest;
    bool m_same = true;
};

template<class t_sink>
void put_int32(t_sink &out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                           static_cast<char>(bits)};
    out.put(std::string_view(bytes, 4));
}

template<class t_sink>
void put_text(t_sink &out, std::string_view text)
{
    put_int32(out, static_cast<std::int32_t>(text.size()));
    out.put(text);
}

template<class t_sink>
void put_flag(t_sink &out, bool set)
{
    const char byte = set ? 1 : 0;
    out.put(std::string_view(&byte, 1));
}

template<class t_sink>
void encode_node(t_sink &out, const t_wire_node &node)
{
    // An encoded node is written as its stored bytes alone, because they already hold its code,
    // name and items.
    if (node.code == wire_code::encoded) {
        out.put(node.raw);
        return;
    }
    put_int32(out, node.code);
    put_text(out, node.name);
    if (node.code == wire_code::text) {
        put_text(out, node.raw);
    } else if (node.code == wire_code::wide_text || node.code == wire_code::unicode_text) {
        // The count is raw's size in two-byte units, so a 6-byte raw sends count 3, mirroring how
        // wide_text decodes.
        put_int32(out, static_cast<std::int32_t>(node.raw.size() / 2));
        out.put(node.raw);
    } else if (node.code == wire_code::object) {
        put_flag(out, node.nil);
        if (node.nil)
            return;
        put_int32(out, static_cast<std::int32_t>(node.children.size()));
        for (const auto &child : node.children)
            encode_node(out, child);
        // The inner flag is set when inner holds any node; decoding only ever puts one there.
        put_flag(out, !node.inner.empty());
        for (const auto &inner : node.inner)
            encode_node(out, inner);
    } else if (node.code == wire_code::array) {
        put_int32(out, static_cast<std::int32_t>(node.children.size()));
        for (const auto &child : node.children)
            encode_node(out, child);
    } else {
        out.put(node.raw);
    }
}

} // namespace

t_wire_node t_wire_node::text(std::string name, std::string value)
{
    t_wire_node node;
    node.code = wire_code::text;
    node.name = std::move(name);
    node.raw = std::move(value);
    return node;
}

t_wire_node t_wire_node::int32(std::string name, std::int32_t value)
{
    t_wire_node node;
    node.code = wire_code::int32;
    node.name = std::move(name);
    node.raw = big_endian(static_cast<std::uint32_t>(value), 4);
    return node;
}

t_wire_node t_wire_node::boolean(std::string name, bool value)
{
    t_wire_node node;
    node.code = wire_code::boolean;
    node.name = std::move(name);
    node.raw = std::string(1, value ? '\1' : '\0');
    return node;
}

t_wire_node t_wire_node::enumeration(std::string name, std::int64_t ordinal)
{
    t_wire_node node;
    node.code = wire_code::enumeration;
    node.name = std::move(name);
    node.raw = big_endian(static_cast<std::uint64_t>(ordinal), 8);
    return node;
}

t_wire_node t_wire_node::object(std::string name)
{
    // The default code is object, so only the name needs setting, and nil stays false.
    t_wire_node node;
    node.name = std::move(name);
    return node;
}

t_wire_node t_wire_node::nil_object(std::string name)
{
    t_wire_node node = object(std::move(name));
    node.nil = true;
    return node;
}

t_wire_node t_wire_node::array(std::string name)
{
    t_wire_node node;
    node.code = wire_code::array;
    node.name = std::move(name);
    return node;
}

std::int32_t t_wire_node::as_int32() const
{
    // raw holds 4 big-endian bytes, as int32() makes them or as code 6 decodes; any other code
    // reads as 0.
    return code == wire_code::int32 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(from_big_endian(raw))) : 0;
}

std::int64_t t_wire_node::as_int64() const
{
    // Enumerations read their 8 bytes; every other code falls back to as_int32, so int32 nodes
    // read here too and the rest give 0.
    return code == wire_code::enumeration ? static_cast<std::int64_t>(from_big_endian(raw)) : as_int32();
}

bool t_wire_node::as_bool() const
{
    return code == wire_code::boolean && !raw.empty() && raw[0] != 0;
}

const t_wire_node *t_wire_node::child(std::string_view child_name) const
{
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const t_wire_node &c) { return c.name == child_name; });
    return it == children.end() ? nullptr : &*it;
}

t_wire_node *t_wire_node::child(std::string_view child_name)
{
    // Reuses the const search; the pointer it returns points into this node's own children, which
    // the caller may change because *this is not const here.
    return const_cast<t_wire_node *>(std::as_const(*this).child(child_name));
}

const std::string &t_wire_node::text_field(std::string_view field) const
{
    // A static empty string lets the missing case return a reference that stays valid after the
    // call.
    static const std::string empty;
    const t_wire_node *node = child(field);
    return node && node->code == wire_code::text ? node->raw : empty;
}

std::int32_t t_wire_node::int32_field(std::string_view field) const
{
    const t_wire_node *node = child(field);
    return node ? node->as_int32() : 0;
}

bool t_wire_node::bool_field(std::string_view field) const
{
    const t_wire_node *node = child(field);
    return node && node->as_bool();
}

const t_wire_node *t_wire_node::record_field(std::string_view field) const
{
    const t_wire_node *node = child(field);
    return node && node->is_object() && !node->nil ? node : nullptr;
}

bool t_wire_node::set_text_field(std::string_view field, std::string value)
{
    t_wire_node *node = child(field);
    if (!node || node->code != wire_code::text)
        return false;
    node->raw = std::move(value);
    return true;
}

bool t_wire_node::set_int32_field(std::string_view field, std::int32_t value)
{
    t_wire_node *node = child(field);
    if (!node || node->code != wire_code::int32)
        return false;
    *node = int32(node->name, value);
    return true;
}

bool t_wire_node::set_bool_field(std::string_view field, bool value)
{
    t_wire_node *node = child(field);
    if (!node || node->code != wire_code::boolean)
        return false;
    *node = boolean(node->name, value);
    return true;
}

t_wire_node &t_wire_node::add(t_wire_node node)
{
    children.push_back(std::move(node));
    // The reference points into children and is invalidated by any later add that makes the vector
    // reallocate.
    return children.back();
}

std::size_t decode_budget_bytes(std::size_t message_size, int factor)
{
    // A factor of 0 or less counts as 1, and a product that would overflow becomes SIZE_MAX. With
    // factor 8, a 1 MiB message gets 8 MiB, while a 100 KiB message gets the 4 MiB floor.
    const std::size_t multiple = factor > 0 ? static_cast<std::size_t>(factor) : 1;
    return std::max(min_decode_budget_bytes, message_size > SIZE_MAX / multiple ? SIZE_MAX : message_size * multiple);
}

bool decode_message(std::string_view bytes, t_wire_node &root, std::string &error,
                    std::size_t *trailing_bytes, int budget_factor, const t_tree_room &room)
{
    if (bytes.empty()) {
        error = "empty message";
        return false;
    }
    t_decoder decoder(bytes, decode_budget_bytes(bytes.size(), budget_factor), room);
    root = t_wire_node();
    // The root record is charged before it is decoded, just as each child and inner node is
    // charged before it is made.
    if (!decoder.spend(sizeof(t_wire_node)) || !decoder.node(root, 0)) {
        error = decoder.error();
        return false;
    }
    // Bytes after the root are not an error here; the caller learns how many there are through
    // trailing_bytes.
    if (trailing_bytes)
        *trailing_bytes = decoder.left();
    return true;
}

std::size_t encoded_size(const t_wire_node &node)
{
    if (node.code == wire_code::encoded)
        return node.raw.size();
    // 4 bytes of code and 4 of name length, plus the name. Texts add their 4-byte count and their
    // raw bytes, and so do wide texts, whose count is in units, which matches what encode_node
    // writes.
    std::size_t size = 8 + node.name.size();
    if (node.code == wire_code::text || node.code == wire_code::wide_text || node.code == wire_code::unicode_text)
        return size + 4 + node.raw.size();
    if (node.code == wire_code::object) {
        if (node.nil)
            return size + 1;
        // The nil flag, the child count and the inner flag take 6 bytes, then come the inner
        // nodes; children are added below for objects and arrays alike.
        size += 1 + 4 + 1;
        for (const auto &inner : node.inner)
            size += encoded_size(inner);
    } else if (node.code == wire_code::array) {
        size += 4;
    } else {
        return size + node.raw.size();
    }
    for (const auto &child : node.children)
        size += encoded_size(child);
    return size;
}

std::string encode_message(const t_wire_node &root)
{
    std::string out;
    // Reserving the exact size lets the string be laid out once.
    out.reserve(encoded_size(root));
    t_appending_sink sink(out);
    encode_node(sink, root);
    return out;
}

bool encodes_as(const t_wire_node &root, std::string_view bytes)
{
    t_comparing_sink sink(bytes);
    encode_node(sink, root);
    return sink.matched();
}

t_encoded_array::t_encoded_array(std::string name, std::size_t item_bytes) : m_name(std::move(name))
{
    // The head is 4 bytes of code, 4 of name length, the name and 4 of count, written now as 0 and
    // patched by take_node.
    m_bytes.reserve(12 + m_name.size() + item_bytes);
    append_int32(m_bytes, wire_code::array);
    append_text(m_bytes, m_name);
    append_int32(m_bytes, 0);
}

void t_encoded_array::add(const t_wire_node &item)
{
    t_appending_sink sink(m_bytes);
    encode_node(sink, item);
    ++m_count;
}

t_wire_node t_encoded_array::take_node()
{
    std::string count;
    append_int32(count, m_count);
    // The count sits after the code (4), the name's length (4) and the name: for a name "rows" it
    // starts at offset 12.
    m_bytes.replace(8 + m_name.size(), 4, count);
    t_wire_node node;
    node.code = wire_code::encoded;
    node.name = m_name;
    node.raw = std::move(m_bytes);
    *this = t_encoded_array(std::move(m_name));
    return node;
}

void append_int32(std::string &out, std::int32_t value)
{
    // Uses the same big-endian integer and length-prefixed text layout that encode_node writes,
    // appended to a plain string.
    t_appending_sink sink(out);
    put_int32(sink, value);
}

void append_text(std::string &out, std::string_view text)
{
    t_appending_sink sink(out);
    put_text(sink, text);
}

} // namespace standin
