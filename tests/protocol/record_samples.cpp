/*
 * Supplies table-driven tests with a factory for each service record type, plus two field
 * visitors. One visitor fills every field of a record with values derived from a seed, and the
 * other renders a record as text. Both work through visit_fields, which passes each field by
 * reference to the visitor method for its kind. Nested records and list items are reached by the
 * visitors calling fill_record and dump_record again. Comparing the dump_record text of a sent
 * record with that of a received one checks every field at once.
 */
#include "record_samples.h"

#include <QStringList>

// Turns the type into the entry's name string and wraps make_unique in a factory returning the
// base-class pointer, so the table names each type only once.
#define RECORD_TYPE(type) {#type, [] { return std::unique_ptr<t_soap_record>(std::make_unique<type>()); }}

const std::vector<record_factory> &all_record_types()
{
    // A function-local static builds the table on first use, and every caller gets the same
    // vector.
    static const std::vector<record_factory> types = {
        RECORD_TYPE(t_soap_key_item),           RECORD_TYPE(t_soap_named_item),
        RECORD_TYPE(t_soap_session),            RECORD_TYPE(t_soap_project_message),
        RECORD_TYPE(t_soap_project_file_message), RECORD_TYPE(t_soap_login),
        RECORD_TYPE(t_soap_group_account_info), RECORD_TYPE(t_soap_project_header),
        RECORD_TYPE(t_soap_source),             RECORD_TYPE(t_soap_project_base),
        RECORD_TYPE(t_soap_compile_base_data),  RECORD_TYPE(t_soap_target),
        RECORD_TYPE(t_soap_member),             RECORD_TYPE(t_soap_root_groups),
        RECORD_TYPE(t_soap_system_library),     RECORD_TYPE(t_soap_board),
        RECORD_TYPE(t_soap_architecture),       RECORD_TYPE(t_soap_compiler),
        RECORD_TYPE(t_soap_nuvel_folder),       RECORD_TYPE(t_soap_nuvel_document),
        RECORD_TYPE(t_soap_db_table_content),   RECORD_TYPE(t_soap_group),
        RECORD_TYPE(t_soap_group_member),       RECORD_TYPE(t_soap_defined_build),
        RECORD_TYPE(t_soap_object_field),       RECORD_TYPE(t_soap_target_output_content),
        RECORD_TYPE(t_soap_execution),          RECORD_TYPE(t_soap_compiler_include),
        RECORD_TYPE(t_soap_link_option),        RECORD_TYPE(t_soap_link_include),
        RECORD_TYPE(t_soap_hash_define),        RECORD_TYPE(t_soap_defined_file_flag),
        RECORD_TYPE(t_soap_board_field),
    };
    return types;
}

namespace {

class filler final : public t_field_visitor
{
public:
    explicit filler(int seed)
        : m_seed(seed)
    {}

    void text(const char *name, QString &value) override
    {
        // Texts mix the field name, the seed and characters outside Latin-1, one of them outside
        // the Basic Multilingual Plane, so multi-byte and surrogate-pair encoding is exercised;
        // e.g. field "name" with seed 3 gives "name-3 é€𝄞".
        value = QStringLiteral("%1-%2 é€𝄞").arg(QLatin1String(name)).arg(m_seed);
    }
    // The value is negative and differs per seed, e.g. seed 1 gives -1007 and seed 2 gives -2007,
    // so a lost sign or a mixed-up record shows.
    void integer(const char *, qint32 &value) override { value = -1000 * m_seed - 7; }
    void boolean(const char *, bool &value) override { value = true; }
    void enumeration(const char *, qint32 &ordinal) override { ordinal = 2; }
    // Nested records are filled with seed + 1, so their values differ from the parent's.
    void record(const char *, t_record_slot &slot) override { fill_record(slot.ensure(), m_seed + 1); }
    void list(const char *, t_list_slot &slot) override
    {
        t_soap_list &list = slot.ensure();
        list.set_length(2);
        for (int i = 0; i < 2; ++i) {
            if (list.holds_records())
                fill_record(list.record_at(i), m_seed * 10 + i);
            else
                list.set_text_at(i, QStringLiteral("line %1 ü").arg(i));
        }
    }

private:
    int m_seed;
};

class dumper final : public t_field_visitor
{
public:
    // One "name=value" entry per visited field, in visiting order, later joined by dump_record.
    QStringList lines;

    void text(const char *name, QString &value) override { add(name, QLatin1Char('"') + value + QLatin1Char('"')); }
    void integer(const char *name, qint32 &value) override { add(name, QString::number(value)); }
    void boolean(const char *name, bool &value) override { add(name, value ? QStringLiteral("T") : QStringLiteral("F")); }
    void enumeration(const char *name, qint32 &ordinal) override { add(name, QStringLiteral("#%1").arg(ordinal)); }
    void record(const char *name, t_record_slot &slot) override
    {
        // An absent nested record prints as nil, and a present one recurses in braces, so absence
        // and an empty record give different text.
        add(name, slot.get() ? QStringLiteral("{") + dump_record(*slot.get()) + QStringLiteral("}")
                             : QStringLiteral("nil"));
    }
    void list(const char *name, t_list_slot &slot) override
    {
        const t_soap_list *list = slot.get();
        if (!list) {
            // "absent" differs from "[]", which is the text of a present list with no elements.
            add(name, QStringLiteral("absent"));
            return;
        }
        QStringList items;
        for (int i = 0; i < list->length(); ++i)
            items << (list->holds_records() ? dump_record(list->record_at(i)) : list->text_at(i));
        add(name, QStringLiteral("[") + items.join(QStringLiteral(" | ")) + QStringLiteral("]"));
    }

private:
    void add(const char *name, const QString &value) { lines << QLatin1String(name) + QLatin1Char('=') + value; }
};

} // namespace

void fill_record(t_soap_record &record, int seed)
{
    filler fill(seed);
    record.visit_fields(fill);
}

QString dump_record(const t_soap_record &record)
{
    dumper dump;
    // visit_fields takes a non-const record, but dumper only reads the values it is handed.
    const_cast<t_soap_record &>(record).visit_fields(dump);
    // The text has the form type(field=value, ...): a text field shows quoted, a flag as T or F,
    // an enumeration as #2.
    return QLatin1String(record.type_name()) + QLatin1Char('(') + dump.lines.join(QStringLiteral(", "))
        + QLatin1Char(')');
}
