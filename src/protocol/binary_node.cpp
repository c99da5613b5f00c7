/*
 * Holds one node of the binary tree and converts trees to and from bytes. A node has a 32-bit type
 * code and a name. By kind it also carries a byte array, a UTF-16 text, numeric bits, or children;
 * an object also has a nil flag and an optional inner value. Encoding writes big-endian,
 * length-prefixed fields recursively. Decoding through reply_reader reverses this, checking each
 * count against the bytes left and charging a t_decode_budget for every node, byte array and text
 * before it is made, with nesting capped at max_node_depth.
 */
#include "protocol/binary_node.h"

#include "protocol/service_errors.h"

#include <QtEndian>

#include <cstring>

bool is_known_node_type(std::int32_t code)
{
    // read_node refuses any code outside 1 to 31 before it makes a node.
    return code >= 1 && code <= 31;
}

t_binary_node::t_binary_node(std::int32_t type, QByteArray name)
    : m_type(type)
    , m_name(std::move(name))
{}

std::unique_ptr<t_binary_node> t_binary_node::make_text(const QByteArray &name, const QString &value)
{
    auto node = std::make_unique<t_binary_node>(std::int32_t(t_node_type::ansi_string), name);
    // Texts built here are always ansi_string UTF-8 bytes; wide and unicode texts only come from
    // decoding.
    node->m_bytes = value.toUtf8();
    return node;
}

std::unique_ptr<t_binary_node> t_binary_node::make_int32(const QByteArray &name, qint32 value)
{
    auto node = std::make_unique<t_binary_node>(std::int32_t(t_node_type::int32), name);
    // A negative value is kept as its two's complement bits: -1 is stored as 0xFFFFFFFF, and
    // int32_value gives it back as -1.
    node->m_bits = static_cast<quint32>(value);
    return node;
}

std::unique_ptr<t_binary_node> t_binary_node::make_boolean(const QByteArray &name, bool value)
{
    auto node = std::make_unique<t_binary_node>(std::int32_t(t_node_type::boolean), name);
    node->m_bits = value ? 1 : 0;
    return node;
}

std::unique_ptr<t_binary_node> t_binary_node::make_enumeration(const QByteArray &name, qint64 ordinal)
{
    auto node = std::make_unique<t_binary_node>(std::int32_t(t_node_type::enumeration), name);
    node->m_bits = static_cast<quint64>(ordinal);
    return node;
}

std::unique_ptr<t_binary_node> t_binary_node::make_object(const QByteArray &name, bool nil)
{
    auto node = std::make_unique<t_binary_node>(std::int32_t(t_node_type::object), name);
    node->m_nil = nil;
    return node;
}

std::unique_ptr<t_binary_node> t_binary_node::make_array(const QByteArray &name)
{
    return std::make_unique<t_binary_node>(std::int32_t(t_node_type::array), name);
}

bool t_binary_node::is_text() const
{
    return kind() == t_node_type::ansi_string || kind() == t_node_type::wide_string
        || kind() == t_node_type::unicode_string;
}

QString t_binary_node::text_value() const
{
    // ansi_string reads its UTF-8 bytes; wide_string and unicode_string return the stored UTF-16
    // text.
    if (kind() == t_node_type::ansi_string)
        return QString::fromUtf8(m_bytes);
    return m_wide;
}

t_binary_node &t_binary_node::add(std::unique_ptr<t_binary_node> node)
{
    // The returned reference stays valid after later adds, because the vector holds owning
    // pointers to heap nodes. begin_call relies on this when it pushes the new scope.
    m_children.push_back(std::move(node));
    return *m_children.back();
}

std::unique_ptr<t_binary_node> t_binary_node::take_child(int index)
{
    // The index is not checked; the caller must pass 0 to count - 1.
    auto it = m_children.begin() + index;
    std::unique_ptr<t_binary_node> node = std::move(*it);
    m_children.erase(it);
    return node;
}

t_binary_node *t_binary_node::find(const QByteArray &name) const
{
    // Names match case-insensitively; with duplicate names the first child wins.
    for (const auto &node : m_children) {
        if (node->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return node.get();
    }
    return nullptr;
}

QString malformed_reply_text(const char *detail)
{
    return QStringLiteral("Malformed reply: %1.").arg(QLatin1String(detail));
}

// ---- Writing ----

namespace {

int value_size(t_node_type kind)
{
    // Byte width of each numeric kind on the wire. Every other kind gives 0, so the default
    // branches write and read no value bytes for it.
    switch (kind) {
    case t_node_type::uint8:
    case t_node_type::int8:
    case t_node_type::boolean:
    case t_node_type::ansi_char:
        return 1;
    case t_node_type::uint16:
    case t_node_type::int16:
    case t_node_type::wide_char:
        return 2;
    case t_node_type::uint32:
    case t_node_type::int32:
    case t_node_type::single:
        return 4;
    case t_node_type::uint64:
    case t_node_type::int64:
    case t_node_type::enumeration:
    case t_node_type::double_real:
    case t_node_type::currency:
        return 8;
    default:
        return 0;
    }
}

// Writes the low size bytes of value, most significant first: 0x0102 with size 4 gives 00 00 01
// 02. Size must be at most 8.
void put_be(QByteArray &out, quint64 value, int size)
{
    char bytes[8];
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[i] = static_cast<char>(value & 0xff);
    out.append(bytes, size);
}

// Every count and length goes out as 4 big-endian bytes.
void put_count(QByteArray &out, qsizetype count)
{
    put_be(out, static_cast<quint32>(count), 4);
}

void put_bytes(QByteArray &out, const QByteArray &bytes)
{
    put_count(out, bytes.size());
    out.append(bytes);
}

// The count is in UTF-16 units, not bytes, and each unit is two bytes, high byte first. For
// example, "hé" gives 00000002 0068 00E9.
void put_wide(QByteArray &out, const QString &text)
{
    put_count(out, text.size());
    const qsizetype start = out.size();
    out.resize(start + 2 * text.size());
    char *to = out.data() + start;
    for (QChar unit : text) {
        *to++ = static_cast<char>(unit.unicode() >> 8);
        *to++ = static_cast<char>(unit.unicode() & 0xff);
    }
}

} // namespace

void encode_binary_node(const t_binary_node &node, QByteArray &out)
{
    // Every node starts with its type code in 4 bytes and its length-prefixed name; the value that
    // follows depends on the kind.
    put_be(out, static_cast<quint32>(node.type()), 4);
    put_bytes(out, node.name());
    switch (node.kind()) {
    case t_node_type::extended: {
        // The extended kind is always exactly ten bytes: longer stored bytes are cut and shorter
        // ones padded with zeros.
        QByteArray ten = node.bytes().left(10);
        ten.append(QByteArray(10 - ten.size(), '\0'));
        out.append(ten);
        return;
    }
    case t_node_type::ansi_string:
        put_bytes(out, node.bytes());
        return;
    case t_node_type::wide_string:
    case t_node_type::unicode_string:
        put_wide(out, node.wide());
        return;
    case t_node_type::object:
        // An object writes a nil flag byte and stops if nil. Otherwise it writes its count, its
        // children, then a flag byte and the inner value when there is one.
        out.append(node.is_nil() ? '\1' : '\0');
        if (node.is_nil())
            return;
        put_count(out, node.count());
        for (int i = 0; i < node.count(); ++i)
            encode_binary_node(*node.child(i), out);
        out.append(node.inner_value() ? '\1' : '\0');
        if (node.inner_value())
            encode_binary_node(*node.inner_value(), out);
        return;
    case t_node_type::array:
        put_count(out, node.count());
        for (int i = 0; i < node.count(); ++i)
            encode_binary_node(*node.child(i), out);
        return;
    default:
        // Numeric kinds write the low value_size bytes of their bits.
        put_be(out, node.bits(), value_size(node.kind()));
        return;
    }
}

QByteArray encode_binary_node(const t_binary_node &node)
{
    QByteArray out;
    encode_binary_node(node, out);
    return out;
}

// ---- Reading ----

namespace {

// The smallest node on the wire: a type code and an empty name.
constexpr qint64 min_node_bytes = 8;
// What one node costs before its name and value: the node and its slot in its parent.
constexpr qint64 node_cost = qint64(sizeof(t_binary_node)) + allocation_overhead
    + qint64(sizeof(std::unique_ptr<t_binary_node>));

// Reads forward from m_pos over the reply's bytes; need() throws "Stream read error" when fewer
// bytes remain than a field requires.
class reply_reader
{
public:
    reply_reader(const QByteArray &bytes, t_decode_budget &budget)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(bytes.size())
        , m_budget(budget)
    {}

    // Reads a node whose cost was paid already (see spend_nodes).
    std::unique_ptr<t_binary_node> read_node(int depth)
    {
        // The root is read at depth 1 and each child level adds one.
        if (depth > max_node_depth)
            throw EBinaryFormatterException(malformed_reply_text("nesting too deep"));
        const auto code = static_cast<std::int32_t>(read_be(4));
        if (!is_known_node_type(code))
            throw EBinaryFormatterException(malformed_reply_text("unknown type code"));
        // The name is read, and charged through take, before the value.
        auto node = std::make_unique<t_binary_node>(code, read_bytes());
        switch (node->kind()) {
        case t_node_type::extended:
            node->set_bytes(take(10));
            break;
        case t_node_type::ansi_string:
            node->set_bytes(read_bytes());
            break;
        case t_node_type::wide_string:
        case t_node_type::unicode_string:
            node->set_wide(read_wide());
            break;
        case t_node_type::object:
            read_object(*node, depth);
            break;
        case t_node_type::array:
            read_items(*node, depth);
            break;
        default:
            node->set_bits(read_be(value_size(node->kind())));
            break;
        }
        return node;
    }

    // Each node's charge covers the node object, allocation overhead and its owning pointer in the
    // parent.
    void spend_nodes(qint64 count) { m_budget.spend(count * node_cost); }

private:
    void read_object(t_binary_node &node, int depth)
    {
        // A nil object has no count, children or inner value on the wire.
        node.set_nil(read_be(1) != 0);
        if (node.is_nil())
            return;
        read_items(node, depth);
        if (read_be(1) != 0) {
            // The inner value is charged on its own, because read_items paid only for the counted
            // children.
            spend_nodes(1);
            node.set_inner_value(read_node(depth + 1));
        }
    }

    void read_items(t_binary_node &node, int depth)
    {
        const qint32 count = read_count();
        // Each promised node needs at least 8 bytes, so 100 bytes left allow at most 12 children.
        // A larger count is refused before anything is spent or reserved.
        if (count > (m_size - m_pos) / min_node_bytes)
            throw EBinaryFormatterException(malformed_reply_text("count larger than the reply"));
        // Every node the count promises is paid for before any is made, so a reply of many
        // tiny nodes is refused before its tree is built.
        spend_nodes(count);
        node.reserve(count);
        for (qint32 i = 0; i < count; ++i)
            node.add(read_node(depth + 1));
    }

    qint32 read_count()
    {
        // The 4 bytes are taken as signed, so a count with the top bit set is negative and
        // refused; counts stay at most 2^31 - 1.
        const auto count = static_cast<qint32>(read_be(4));
        if (count < 0)
            throw EBinaryFormatterException(malformed_reply_text("negative count"));
        return count;
    }

    void need(qint64 bytes) const
    {
        if (bytes > m_size - m_pos)
            throw EBinaryFormatterException(QStringLiteral("Stream read error"));
    }

    quint64 read_be(int size)
    {
        need(size);
        quint64 value = 0;
        // Bytes are assembled most significant first.
        for (int i = 0; i < size; ++i)
            value = (value << 8) | m_data[m_pos + i];
        m_pos += size;
        return value;
    }

    // Byte arrays and strings are paid for before they are made.
    QByteArray take(qint64 size)
    {
        need(size);
        // The budget is charged before the copy is allocated, so an oversized array fails before
        // any memory is taken.
        m_budget.spend_array(size);
        QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), size);
        m_pos += size;
        return bytes;
    }

    QByteArray read_bytes() { return take(read_count()); }

    QString read_wide()
    {
        const qint64 units = read_count();
        // The byte length is checked before the budget is charged and the string allocated; units
        // * 2 cannot overflow in 64 bits.
        need(units * 2);
        m_budget.spend_text(units);
        QString text(units, Qt::Uninitialized);
        for (qint64 i = 0; i < units; ++i)
            text[i] = QChar(static_cast<char16_t>(read_be(2)));
        return text;
    }

    const uchar *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    t_decode_budget &m_budget;
};

} // namespace

std::unique_ptr<t_binary_node> decode_binary_message(const QByteArray &bytes)
{
    t_decode_budget budget(bytes.size());
    return decode_binary_message(bytes, budget);
}

std::unique_ptr<t_binary_node> decode_binary_message(const QByteArray &bytes, t_decode_budget &budget)
{
    // Empty and oversized replies are refused before any byte is read.
    if (bytes.isEmpty())
        throw EBinaryFormatterException(malformed_reply_text("empty reply"));
    if (bytes.size() > max_reply_bytes)
        throw EBinaryFormatterException(malformed_reply_text("reply too large"));
    reply_reader reader(bytes, budget);
    // The root is paid for here, because read_node expects its own cost already charged.
    reader.spend_nodes(1);
    std::unique_ptr<t_binary_node> root = reader.read_node(1);
    // The root must be an object, but this is checked only after the whole tree is decoded.
    if (!root->is_object())
        throw EBinaryFormatterException(malformed_reply_text("the root is not an object"));
    return root;
}
