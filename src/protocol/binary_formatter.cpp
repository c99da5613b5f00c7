/*
 * Writes requests as a tree of binary nodes and reads replies back out of a decoded tree. Both
 * directions work on the formatter's scope stack. begin_call pushes Body, target and operation,
 * and each put adds a child to the top scope. Records are walked field by field through the
 * record_writer and record_reader visitors, which call back into the put and get overloads, so
 * nested records and lists recurse through the same stack. Reading loads a reply with a decode
 * budget, then begin_call_read descends to the operation. Every text, record and list element a
 * read creates is charged to that budget.
 */
#include "protocol/binary_formatter.h"

#include "protocol/service_errors.h"
#include "protocol/soap_list.h"
#include "protocol/soap_record.h"

namespace {

// Name of the top object of each fresh tree; load_from_stream replaces that object by the decoded
// root, whose name comes from the reply.
const QByteArray root_name = QByteArrayLiteral("ROOT");

[[noreturn]] void throw_malformed(const char *detail)
{
    throw EBinaryFormatterException(malformed_reply_text(detail));
}

[[noreturn]] void throw_scope_not_found(const QByteArray &name)
{
    throw EBinaryFormatterException(QStringLiteral("Scope not found : \"%1\".")
                                        .arg(QString::fromUtf8(name)));
}

[[noreturn]] void throw_parameter_not_found(const char *name)
{
    throw EBinaryFormatterException(QStringLiteral("Parameter non found : \"%1\".")
                                        .arg(QLatin1String(name)));
}

[[noreturn]] void throw_index_out_of_bound(int index)
{
    throw EBinaryFormatterException(QStringLiteral("Index out of bound : %1.").arg(index));
}

// These predicates are passed to find_value: a named node of another kind fails as malformed
// instead of being read as missing.
bool accepts_text(const t_binary_node &node)
{
    return node.is_text();
}

bool accepts_int32(const t_binary_node &node)
{
    return node.kind() == t_node_type::int32;
}

bool accepts_boolean(const t_binary_node &node)
{
    return node.kind() == t_node_type::boolean;
}

bool accepts_enumeration(const t_binary_node &node)
{
    return node.kind() == t_node_type::enumeration;
}

// Keeps the low 32 bits and reinterprets them as signed, so bits 0xFFFFFFFF give -1. An ordinal
// that put_enum zero-extended (-1 becomes 0x00000000FFFFFFFF) comes back as -1.
qint32 int32_value(const t_binary_node &node)
{
    return static_cast<qint32>(static_cast<quint32>(node.bits()));
}

// Keeps a pushed scope for the length of a block, also when reading fails.
class scope_guard
{
public:
    // Pushes on construction and pops on destruction, so a throw from a nested get or put still
    // leaves the stack as it was before the block.
    scope_guard(TBinaryFormatter &formatter, t_binary_node &scope)
        : m_formatter(formatter)
    {
        m_formatter.push_scope(scope);
    }
    ~scope_guard() { m_formatter.pop_scope(); }
    scope_guard(const scope_guard &) = delete;
    scope_guard &operator=(const scope_guard &) = delete;

private:
    TBinaryFormatter &m_formatter;
};

// Writes each visited field into the current scope through the matching put overload; nested
// records and lists open their own scopes inside put.
class record_writer final : public t_field_visitor
{
public:
    explicit record_writer(TBinaryFormatter &formatter)
        : m_formatter(formatter)
    {}

    void text(const char *name, QString &value) override { m_formatter.put(name, value); }
    void integer(const char *name, qint32 &value) override { m_formatter.put(name, value); }
    void boolean(const char *name, bool &value) override { m_formatter.put(name, value); }
    void enumeration(const char *name, qint32 &ordinal) override { m_formatter.put_enum(name, ordinal); }
    void record(const char *name, t_record_slot &slot) override
    {
        // A null record in the slot becomes a nil object node, so the reader later leaves its slot
        // untouched.
        m_formatter.put(name, static_cast<const t_soap_record *>(slot.get()));
    }
    void list(const char *name, t_list_slot &slot) override
    {
        m_formatter.put(name, static_cast<const t_soap_list *>(slot.get()));
    }

private:
    TBinaryFormatter &m_formatter;
};

// Reads every field of a record from the current scope; simple fields are required.
class record_reader final : public t_field_visitor
{
public:
    explicit record_reader(TBinaryFormatter &formatter)
        : m_formatter(formatter)
    {}

    void text(const char *name, QString &value) override
    {
        require(m_formatter.get(name, value), name);
    }
    void integer(const char *name, qint32 &value) override
    {
        require(m_formatter.get(name, value), name);
    }
    void boolean(const char *name, bool &value) override
    {
        require(m_formatter.get(name, value), name);
    }
    void enumeration(const char *name, qint32 &ordinal) override
    {
        require(m_formatter.get_enum(name, ordinal), name);
    }
    // Records and lists are not passed through require: a missing record still throws from get
    // (scope not found), and a missing list only empties an existing one.
    void record(const char *name, t_record_slot &slot) override { m_formatter.get(name, slot); }
    void list(const char *name, t_list_slot &slot) override { m_formatter.get(name, slot); }

private:
    static void require(bool found, const char *name)
    {
        if (!found)
            throw_parameter_not_found(name);
    }

    TBinaryFormatter &m_formatter;
};

// Adapts a caller's existing record or list to the slot interface; it is never reset.
class existing_record final : public t_record_slot
{
public:
    // Lets get(name, record) reuse the slot path. get() is never null, so the read counts the
    // record as existing, charges no footprint, and reset does nothing.
    explicit existing_record(t_soap_record &record)
        : m_record(record)
    {}
    t_soap_record *get() const override { return &m_record; }
    t_soap_record &ensure() override { return m_record; }
    void reset() override {}

private:
    t_soap_record &m_record;
};

class existing_list final : public t_list_slot
{
public:
    explicit existing_list(t_soap_list &list)
        : m_list(list)
    {}
    t_soap_list *get() const override { return &m_list; }
    t_soap_list &ensure() override { return m_list; }
    void reset() override {}

private:
    t_soap_list &m_list;
};

} // namespace

TBinaryFormatter::TBinaryFormatter()
{
    clear();
}

void TBinaryFormatter::clear()
{
    // The stack holds only the new root, and the budget returns to a default-constructed one,
    // dropping whatever a loaded reply had left.
    m_root = t_binary_node::make_object(root_name);
    m_scopes.assign(1, m_root.get());
    m_budget = t_decode_budget();
}

// ---- Request ----

void TBinaryFormatter::begin_call(const QString &operation, const QString &target)
{
    // Each object is added to the one pushed just before it. For example, begin_call("Login",
    // "Auth") yields ROOT/Body/Auth/Login, with the names in UTF-8.
    for (const QString &name : {QStringLiteral("Body"), target, operation}) {
        t_binary_node &scope = current_scope().add(t_binary_node::make_object(name.toUtf8()));
        push_scope(scope);
    }
}

void TBinaryFormatter::end_call()
{
    // Pops at most the three scopes begin_call pushed and never the root, so an extra end_call
    // leaves ROOT open.
    for (int i = 0; i < 3 && m_scopes.size() > 1; ++i)
        pop_scope();
}

void TBinaryFormatter::put(const QByteArray &name, const QString &value)
{
    current_scope().add(t_binary_node::make_text(name, value));
}

void TBinaryFormatter::put(const QByteArray &name, qint32 value)
{
    current_scope().add(t_binary_node::make_int32(name, value));
}

void TBinaryFormatter::put(const QByteArray &name, bool value)
{
    current_scope().add(t_binary_node::make_boolean(name, value));
}

void TBinaryFormatter::put_enum(const QByteArray &name, qint32 ordinal)
{
    // The ordinal travels zero-extended to 64 bits.
    current_scope().add(t_binary_node::make_enumeration(name, qint64(quint32(ordinal))));
}

void TBinaryFormatter::put(const QByteArray &name, const t_soap_record *record)
{
    // The node is added even for a null record, flagged nil, so the name is still present in the
    // request.
    t_binary_node &node = current_scope().add(t_binary_node::make_object(name, record == nullptr));
    if (!record)
        return;
    scope_guard scope(*this, node);
    record_writer writer(*this);
    // The writer only reads the fields.
    const_cast<t_soap_record *>(record)->visit_fields(writer);
}

void TBinaryFormatter::put(const QByteArray &name, const t_soap_list *list)
{
    // A null or empty list adds no node at all. Reading a missing node empties an existing list,
    // so an empty list comes back as empty.
    if (!list || list->length() == 0)
        return;
    t_binary_node &node = current_scope().add(t_binary_node::make_array(name));
    node.reserve(list->length());
    scope_guard scope(*this, node);
    // Every item is written under the list's item name, as a record or as a text depending on
    // holds_records.
    const QByteArray item_name(list->item_name());
    for (int i = 0; i < list->length(); ++i) {
        if (list->holds_records())
            put(item_name, static_cast<const t_soap_record *>(&list->record_at(i)));
        else
            put(item_name, list->text_at(i));
    }
}

QByteArray TBinaryFormatter::save_to_stream() const
{
    return encode_binary_node(*m_root);
}

// ---- Reply ----

void TBinaryFormatter::load_from_stream(const QByteArray &bytes)
{
    // The default budget is sized from the reply's byte count.
    load_from_stream(bytes, t_decode_budget(bytes.size()));
}

void TBinaryFormatter::load_from_stream(const QByteArray &bytes, const t_decode_budget &budget)
{
    // Decoding spends a copy of the budget. The tree, the stack and the budget change only after
    // decoding succeeds, so a reply that fails leaves the previous tree and budget in place.
    t_decode_budget reply_budget = budget;
    std::unique_ptr<t_binary_node> root = decode_binary_message(bytes, reply_budget);
    m_root = std::move(root);
    m_scopes.assign(1, m_root.get());
    m_budget = reply_budget;
}

void TBinaryFormatter::open_reply_scope(const QByteArray &name)
{
    // find matches names case-insensitively and takes the first match.
    t_binary_node *node = current_scope().find(name);
    if (!node)
        throw_scope_not_found(name);
    if (!node->is_object())
        throw_malformed("a scope is not an object");
    push_scope(*node);
}

void TBinaryFormatter::open_first_child()
{
    t_binary_node &scope = current_scope();
    // An empty scope fails as "Index out of bound : 0."
    if (scope.count() == 0)
        throw_index_out_of_bound(0);
    t_binary_node *node = scope.child(0);
    if (!node->is_object())
        throw_malformed("a scope is not an object");
    push_scope(*node);
}

void TBinaryFormatter::begin_call_read()
{
    // The stack is reset to the root, so begin_call_read works whatever scopes earlier reads left
    // open.
    m_scopes.assign(1, m_root.get());
    open_reply_scope(QByteArrayLiteral("Body"));
    t_binary_node &body = current_scope();
    // A first child named Fault, in any case, is read for faultcode and faultstring (a missing one
    // stays empty) and raised. Otherwise the first child is taken as the target and its first
    // child as the operation; their names are not checked.
    if (body.count() > 0 && body.child(0)->name().compare("Fault", Qt::CaseInsensitive) == 0) {
        open_first_child();
        QString fault_code;
        QString fault_string;
        get(QByteArrayLiteral("faultcode"), fault_code);
        get(QByteArrayLiteral("faultstring"), fault_string);
        throw EBinaryException(fault_code, fault_string);
    }
    open_first_child();
    open_first_child();
}

t_binary_node *TBinaryFormatter::find_value(const QByteArray &name,
                                            bool (*accepts)(const t_binary_node &)) const
{
    t_binary_node *node = current_scope().find(name);
    // A missing name gives null, so the simple get overloads return false; a present node of the
    // wrong kind throws instead.
    if (node && !accepts(*node))
        throw_malformed("a value has the wrong type");
    return node;
}

bool TBinaryFormatter::get(const QByteArray &name, QString &value)
{
    const t_binary_node *node = find_value(name, accepts_text);
    if (!node)
        return false;
    // The text is charged before it is assigned, so a read that exceeds the budget throws and
    // leaves the value untouched.
    m_budget.spend_text(node->text_units());
    value = node->text_value();
    return true;
}

bool TBinaryFormatter::get(const QByteArray &name, qint32 &value)
{
    const t_binary_node *node = find_value(name, accepts_int32);
    if (!node)
        return false;
    value = int32_value(*node);
    return true;
}

bool TBinaryFormatter::get(const QByteArray &name, bool &value)
{
    const t_binary_node *node = find_value(name, accepts_boolean);
    if (!node)
        return false;
    // Any non-zero bits read as true.
    value = node->bits() != 0;
    return true;
}

bool TBinaryFormatter::get_enum(const QByteArray &name, qint32 &ordinal)
{
    const t_binary_node *node = find_value(name, accepts_enumeration);
    if (!node)
        return false;
    // Held in 32 bits, without a range check.
    ordinal = int32_value(*node);
    return true;
}

void TBinaryFormatter::get(const QByteArray &name, t_record_slot &slot)
{
    // A missing record node is an error, unlike a missing simple value or list.
    t_binary_node *node = current_scope().find(name);
    if (!node)
        throw_scope_not_found(name);
    if (!node->is_object())
        throw_malformed("a record is not an object");
    // A nil node creates nothing and leaves an existing record as it was.
    if (node->is_nil())
        return;
    // Only a record that ensure() newly creates is charged its footprint; filling an existing
    // record costs nothing here.
    const bool made = slot.get() == nullptr;
    t_soap_record &record = slot.ensure();
    if (made)
        m_budget.spend(record_footprint(record));
    scope_guard scope(*this, *node);
    record_reader reader(*this);
    // Fields are read from inside the node; a missing simple field throws through require.
    record.visit_fields(reader);
}

void TBinaryFormatter::get(const QByteArray &name, t_soap_record &record)
{
    existing_record slot(record);
    get(name, slot);
}

bool TBinaryFormatter::get(const QByteArray &name, t_list_slot &slot)
{
    t_binary_node *node = current_scope().find(name);
    // A missing list: an existing one is emptied and an absent slot stays null.
    if (!node) {
        if (t_soap_list *list = slot.get())
            list->set_length(0);
        return false;
    }
    if (!node->is_array())
        throw_malformed("a list is not an array");
    const bool made = slot.get() == nullptr;
    t_soap_list &list = slot.ensure();
    if (made)
        m_budget.spend(list_footprint(list));
    // Every element the list gains is a whole record (or a text), however little its item
    // took on the wire: paid for before any is made.
    if (node->count() > list.length())
        m_budget.spend(qint64(node->count() - list.length()) * list.element_footprint());
    // The length is set before the loop, so record_at(i) and set_text_at(i) are valid for every
    // item index.
    list.set_length(node->count());
    record_reader reader(*this);
    for (int i = 0; i < node->count(); ++i) {
        t_binary_node &item = *node->child(i);
        if (!list.holds_records()) {
            if (!item.is_text())
                throw_malformed("a list item has the wrong type");
            m_budget.spend_text(item.text_units());
            list.set_text_at(i, item.text_value());
            continue;
        }
        if (!item.is_object())
            throw_malformed("a list item is not an object");
        // A nil item leaves the element as set_length made it.
        if (item.is_nil())
            continue;
        scope_guard scope(*this, item);
        list.record_at(i).visit_fields(reader);
    }
    return true;
}

bool TBinaryFormatter::get(const QByteArray &name, t_soap_list &list)
{
    existing_list slot(list);
    return get(name, slot);
}
