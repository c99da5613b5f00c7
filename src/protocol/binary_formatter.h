#pragma once

#include "protocol/binary_node.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class t_soap_record;
class t_soap_list;
class t_record_slot;
class t_list_slot;

// Builds one request tree and reads one reply tree of the binary encoding. Writing and
// reading happen in the scope on top of a stack of open object or array nodes; a new
// formatter has an empty "ROOT" object as its only open scope.
class TBinaryFormatter
{
public:
    TBinaryFormatter();

    // ---- Request ----
    // Opens "Body", the target and the operation, each inside the one before.
    void begin_call(const QString &operation, const QString &target);
    void put(const QByteArray &name, const QString &value);
    void put(const QByteArray &name, qint32 value);
    void put(const QByteArray &name, bool value);
    void put(const QByteArray &name, const char *value) = delete; // would be taken as bool
    void put_enum(const QByteArray &name, qint32 ordinal);
    // A null record is written as a nil object node.
    void put(const QByteArray &name, const t_soap_record *record);
    // A null or empty list writes nothing.
    void put(const QByteArray &name, const t_soap_list *list);
    void end_call();
    QByteArray save_to_stream() const;

    // ---- Reply ----
    // Replaces the tree by the decoded reply (see decode_binary_message for its failures).
    // The reply's decoding budget then also pays for what the reads below make: the texts, and
    // the records and list elements they create; a read that passes it fails with the
    // malformed-reply text and leaves what it read so far.
    void load_from_stream(const QByteArray &bytes);
    void load_from_stream(const QByteArray &bytes, const t_decode_budget &budget);
    // Raises EBinaryException for a fault, otherwise opens Body, target and operation.
    void begin_call_read();
    // Simple values: false and the value untouched when the name is missing.
    bool get(const QByteArray &name, QString &value);
    bool get(const QByteArray &name, qint32 &value);
    bool get(const QByteArray &name, bool &value);
    bool get_enum(const QByteArray &name, qint32 &ordinal);
    // A record: a missing node fails with "Scope not found : ..."; a nil node leaves the slot
    // as it was; otherwise the record is created when absent and every field is read.
    void get(const QByteArray &name, t_record_slot &slot);
    void get(const QByteArray &name, t_soap_record &record);
    // A list: a missing node empties an existing list; otherwise it is created when absent,
    // sized to the items and read element by element. Answers whether the node was there.
    bool get(const QByteArray &name, t_list_slot &slot);
    bool get(const QByteArray &name, t_soap_list &list);

    void clear();

    const t_binary_node &root() const { return *m_root; }
    const t_decode_budget &budget() const { return m_budget; }

    // The scope stack, for callers that walk their own node trees.
    t_binary_node &current_scope() const { return *m_scopes.back(); }
    void push_scope(t_binary_node &scope) { m_scopes.push_back(&scope); }
    void pop_scope() { m_scopes.pop_back(); }

private:
    void open_reply_scope(const QByteArray &name);
    void open_first_child();
    t_binary_node *find_value(const QByteArray &name, bool (*accepts)(const t_binary_node &)) const;

    std::unique_ptr<t_binary_node> m_root;
    std::vector<t_binary_node *> m_scopes;
    t_decode_budget m_budget;
};
