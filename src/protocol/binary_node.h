#pragma once

#include "protocol/decode_budget.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Type codes of the binary encoding.
enum class t_node_type : std::int32_t {
    uint8 = 1,
    int8 = 2,
    uint16 = 3,
    int16 = 4,
    uint32 = 5,
    int32 = 6,
    uint64 = 7,
    int64 = 8,
    boolean = 9,
    ansi_char = 10,
    wide_char = 11,
    enumeration = 12,
    single = 13,
    double_real = 14,
    extended = 15,
    currency = 16,
    ansi_string = 17,
    wide_string = 18,
    unicode_string = 19,
    object = 30,
    array = 31,
};

// Whether a code read from the wire names a node kind (1 to 31).
bool is_known_node_type(std::int32_t code);

// One node of a message tree. Scalars keep their value: integers, characters, reals and
// currency as the bits of their wire value (`bits`), 8-bit text and the 10 bytes of an
// extended real as bytes (`bytes`), wide and Unicode text as UTF-16 (`wide`). Objects own
// their children in insertion order and an optional inner value; arrays own their items.
class t_binary_node
{
public:
    t_binary_node(std::int32_t type, QByteArray name);
    t_binary_node(const t_binary_node &) = delete;
    t_binary_node &operator=(const t_binary_node &) = delete;

    static std::unique_ptr<t_binary_node> make_text(const QByteArray &name, const QString &value);
    static std::unique_ptr<t_binary_node> make_int32(const QByteArray &name, qint32 value);
    static std::unique_ptr<t_binary_node> make_boolean(const QByteArray &name, bool value);
    static std::unique_ptr<t_binary_node> make_enumeration(const QByteArray &name, qint64 ordinal);
    static std::unique_ptr<t_binary_node> make_object(const QByteArray &name, bool nil = false);
    static std::unique_ptr<t_binary_node> make_array(const QByteArray &name);

    std::int32_t type() const { return m_type; }
    t_node_type kind() const { return static_cast<t_node_type>(m_type); }
    const QByteArray &name() const { return m_name; }
    bool is_object() const { return kind() == t_node_type::object; }
    bool is_array() const { return kind() == t_node_type::array; }
    bool is_text() const;

    // Scalar values.
    quint64 bits() const { return m_bits; }
    void set_bits(quint64 bits) { m_bits = bits; }
    const QByteArray &bytes() const { return m_bytes; }
    void set_bytes(const QByteArray &bytes) { m_bytes = bytes; }
    const QString &wide() const { return m_wide; }
    void set_wide(const QString &wide) { m_wide = wide; }
    // The text of a code 17, 18 or 19 node (8-bit text read as UTF-8).
    QString text_value() const;
    // The most UTF-16 units that text may have.
    qsizetype text_units() const { return kind() == t_node_type::ansi_string ? m_bytes.size() : m_wide.size(); }

    // Objects.
    bool is_nil() const { return m_nil; }
    void set_nil(bool nil) { m_nil = nil; }
    const t_binary_node *inner_value() const { return m_inner.get(); }
    void set_inner_value(std::unique_ptr<t_binary_node> inner) { m_inner = std::move(inner); }

    // Children of an object, items of an array.
    int count() const { return static_cast<int>(m_children.size()); }
    t_binary_node *child(int index) const { return m_children[static_cast<std::size_t>(index)].get(); }
    t_binary_node &add(std::unique_ptr<t_binary_node> node);
    void reserve(int count) { m_children.reserve(static_cast<std::size_t>(count)); }
    // Takes a child out of an object or an item out of an array; the caller owns it.
    std::unique_ptr<t_binary_node> take_child(int index);
    // The first child whose name equals `name` without regard to letter case, or null.
    t_binary_node *find(const QByteArray &name) const;

private:
    std::int32_t m_type;
    QByteArray m_name;
    quint64 m_bits = 0;
    QByteArray m_bytes;
    QString m_wide;
    bool m_nil = false;
    std::unique_ptr<t_binary_node> m_inner;
    std::vector<std::unique_ptr<t_binary_node>> m_children;
};

// Limits of a reply, refused as malformed before anything is allocated for them.
inline constexpr int max_node_depth = 64; // levels, the root being the first
inline constexpr qint64 max_reply_bytes = qint64(256) * 1024 * 1024;

// Writes a node and everything below it, depth first, big-endian.
void encode_binary_node(const t_binary_node &node, QByteArray &out);
QByteArray encode_binary_node(const t_binary_node &node);

// Reads one node from the start of `bytes` (bytes after it are ignored). Raises
// EBinaryFormatterException: "Stream read error" when the bytes end inside a node, a
// "Malformed reply" text for a bad type code, a negative or impossible count, nesting deeper
// than max_node_depth, an empty or oversized reply, a tree over the decoding budget, or a
// root that is not an object.
std::unique_ptr<t_binary_node> decode_binary_message(const QByteArray &bytes);
// The same paying from the given budget, which then goes on paying for what is read out of
// the tree.
std::unique_ptr<t_binary_node> decode_binary_message(const QByteArray &bytes, t_decode_budget &budget);

// The text of a malformed-reply failure; never contains " time".
QString malformed_reply_text(const char *detail);
