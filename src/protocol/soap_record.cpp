/*
 * Implements deep copy, gap filling and memory counting for records by walking each record's field
 * description with visitors. `assign` first runs `field_collector` over the source to snapshot
 * every field by name and kind. It then runs `field_assigner` over the target, copying matching
 * fields and recursing into nested records and lists through their own `assign`. `part_filler`
 * creates missing nested parts, and `footprint_counter` supplies the sums that `record_footprint`
 * and `list_footprint` combine.
 */
#include "protocol/soap_record.h"

#include "protocol/decode_budget.h"
#include "protocol/soap_list.h"

#include <cstring>
#include <vector>

namespace {

enum class field_kind { text, integer, boolean, enumeration, record, list };

// `kind` picks which member holds the value; `record` and `list` point into the source rather than
// holding copies.
struct source_field
{
    const char *name;
    field_kind kind;
    QString text;
    qint32 number = 0;
    bool flag = false;
    t_soap_record *record = nullptr;
    t_soap_list *list = nullptr;
};

// Takes a snapshot of the source's fields by name.
class field_collector final : public t_field_visitor
{
public:
    std::vector<source_field> fields;

    void text(const char *name, QString &value) override
    {
        // Only the name pointer is kept, so it must outlive the collector; the field descriptions
        // pass string literals.
        fields.push_back({name, field_kind::text, value});
    }
    void integer(const char *name, qint32 &value) override
    {
        fields.push_back({name, field_kind::integer, {}, value});
    }
    void boolean(const char *name, bool &value) override
    {
        fields.push_back({name, field_kind::boolean, {}, 0, value});
    }
    void enumeration(const char *name, qint32 &ordinal) override
    {
        // Enumerations share the `number` member with integers; the kind keeps an integer from
        // filling an enumeration of the same name.
        fields.push_back({name, field_kind::enumeration, {}, ordinal});
    }
    void record(const char *name, t_record_slot &slot) override
    {
        // A source with no nested record stores null here, which the assigner turns into a reset.
        fields.push_back({name, field_kind::record, {}, 0, false, slot.get()});
    }
    void list(const char *name, t_list_slot &slot) override
    {
        fields.push_back({name, field_kind::list, {}, 0, false, nullptr, slot.get()});
    }
};

// Copies the collected fields into the fields of the same name and kind.
class field_assigner final : public t_field_visitor
{
public:
    explicit field_assigner(const std::vector<source_field> &fields)
        : m_fields(fields)
    {}

    void text(const char *name, QString &value) override
    {
        if (const source_field *field = find(name, field_kind::text))
            value = field->text;
    }
    void integer(const char *name, qint32 &value) override
    {
        if (const source_field *field = find(name, field_kind::integer))
            value = field->number;
    }
    void boolean(const char *name, bool &value) override
    {
        if (const source_field *field = find(name, field_kind::boolean))
            value = field->flag;
    }
    void enumeration(const char *name, qint32 &ordinal) override
    {
        if (const source_field *field = find(name, field_kind::enumeration))
            ordinal = field->number;
    }
    void record(const char *name, t_record_slot &slot) override
    {
        const source_field *field = find(name, field_kind::record);
        if (!field)
            return;
        // A nil source record empties the target's slot instead of leaving its old record in
        // place.
        if (!field->record) {
            slot.reset();
            return;
        }
        // `ensure` makes an empty record of the target's own type when needed, then the nested
        // `assign` copies it field by field.
        slot.ensure().assign(*field->record);
    }
    void list(const char *name, t_list_slot &slot) override
    {
        const source_field *field = find(name, field_kind::list);
        if (!field)
            return;
        if (!field->list) {
            slot.reset();
            return;
        }
        // The target list's own `assign` decides what is copied: a record list copies element-wise
        // from any record list, a text list only from one of its own type.
        slot.ensure().assign(field->list);
    }

private:
    // Linear search by name and kind; if names repeat, the first collected field wins.
    const source_field *find(const char *name, field_kind kind) const
    {
        for (const source_field &field : m_fields) {
            if (field.kind == kind && std::strcmp(field.name, name) == 0)
                return &field;
        }
        return nullptr;
    }

    const std::vector<source_field> &m_fields;
};

// Makes each nested record and list exist and fills their parts in turn.
class part_filler final : public t_field_visitor
{
public:
    void text(const char *, QString &) override {}
    void integer(const char *, qint32 &) override {}
    void boolean(const char *, bool &) override {}
    void enumeration(const char *, qint32 &) override {}
    // Recursion reaches every depth, since each nested record is filled in turn.
    void record(const char *, t_record_slot &slot) override { fill_missing_parts(slot.ensure()); }
    void list(const char *, t_list_slot &slot) override
    {
        t_soap_list &list = slot.ensure();
        // Text lists have nothing nested; existing record elements are filled, but no elements are
        // added.
        if (!list.holds_records())
            return;
        for (int i = 0; i < list.length(); ++i)
            fill_missing_parts(list.record_at(i));
    }
};

// Adds up what a record's fields take beyond the record object.
class footprint_counter final : public t_field_visitor
{
public:
    qint64 bytes = 0;

    void text(const char *, QString &value) override { bytes += text_footprint(value); }
    void integer(const char *, qint32 &) override {}
    void boolean(const char *, bool &) override {}
    void enumeration(const char *, qint32 &) override {}
    void record(const char *, t_record_slot &slot) override
    {
        if (const t_soap_record *nested = slot.get())
            bytes += record_footprint(*nested);
    }
    void list(const char *, t_list_slot &slot) override
    {
        if (const t_soap_list *nested = slot.get())
            bytes += list_footprint(*nested);
    }

    static qint64 text_footprint(const QString &value)
    {
        // Empty text counts nothing; otherwise UTF-16 units plus a terminator, plus the array
        // header and allocation overhead. For "abc" that is (3+1)*2 = 8 bytes plus the two
        // constants.
        return value.isEmpty() ? 0 : qint64(value.size() + 1) * 2 + array_header_bytes + allocation_overhead;
    }
};

} // namespace

qint64 record_footprint(const t_soap_record &record)
{
    // Counting only reads the fields.
    footprint_counter counter;
    const_cast<t_soap_record &>(record).visit_fields(counter);
    // The record object plus its own allocation, plus whatever its fields own.
    return qint64(record.object_size()) + allocation_overhead + counter.bytes;
}

qint64 list_footprint(const t_soap_list &list)
{
    qint64 bytes = qint64(list.object_size()) + allocation_overhead;
    // An empty list has no element array, so the header and its allocation count only once it
    // holds something.
    if (list.length() > 0)
        bytes += array_header_bytes + allocation_overhead;
    for (int i = 0; i < list.length(); ++i) {
        // Each element adds its slot in the array, a pointer or a QString, plus what that slot
        // owns.
        if (list.holds_records())
            bytes += qint64(sizeof(std::unique_ptr<t_soap_record>)) + record_footprint(list.record_at(i));
        else
            bytes += qint64(sizeof(QString)) + footprint_counter::text_footprint(list.text_at(i));
    }
    return bytes;
}

void fill_missing_parts(t_soap_record &record)
{
    part_filler filler;
    record.visit_fields(filler);
}

void t_soap_record::assign(const t_soap_record &source)
{
    // Visiting never changes a record by itself; only the assigner below writes.
    field_collector collector;
    const_cast<t_soap_record &>(source).visit_fields(collector);
    // Texts and numbers are copied into the snapshot before any target field is written.
    field_assigner assigner(collector.fields);
    visit_fields(assigner);
}

std::unique_ptr<t_soap_record> t_soap_record::clone() const
{
    // Only what `visit_fields` reaches is copied, since `clone` is `create_empty` followed by
    // `assign`.
    std::unique_ptr<t_soap_record> copy = create_empty();
    copy->assign(*this);
    return copy;
}
