/*
 * Fills and prints client records through their visit_fields description, using two visitors.
 * t_filler sets each field from a seed counter that the caller owns and that runs on through
 * nested records and lists, so values stay distinct across the whole tree. t_dumper appends each
 * field as name=value; so that two records can be compared as text.
 */
#include "record_probe.h"

namespace {

class t_filler final : public t_field_visitor
{
public:
    t_filler(t_fill_style style, int &seed) : m_style(style), m_seed(seed) {}

    void text(const char *name, QString &value) override
    {
        // Non-ASCII on purpose: texts travel as UTF-8 bytes.
        value = QStringLiteral("%1 %2 \u00e4\u20ac").arg(QLatin1String(name)).arg(m_seed++);
    }
    // The new seed becomes the value, its sign chosen by the old one: seed 3 gives 4, seed 4 gives
    // -5.
    void integer(const char *, qint32 &value) override { value = (m_seed++ % 2) ? m_seed : -m_seed; }
    void boolean(const char *, bool &value) override { value = (m_seed++ % 2) == 0; }
    // Ordinals alternate between 1 and 2 as the seed advances.
    void enumeration(const char *, qint32 &ordinal) override { ordinal = 1 + (m_seed++ % 2); }
    void record(const char *, t_record_slot &slot) override
    {
        // Sparse style clears nested records and lists without using a seed.
        if (m_style == t_fill_style::sparse) {
            slot.reset();
            return;
        }
        fill_record(slot.ensure(), m_style, m_seed);
    }
    void list(const char *, t_list_slot &slot) override
    {
        if (m_style == t_fill_style::sparse) {
            slot.reset();
            return;
        }
        fill_list(slot.ensure(), m_style, m_seed);
    }

private:
    t_fill_style m_style;
    int &m_seed;
};

class t_dumper final : public t_field_visitor
{
public:
    explicit t_dumper(QString &out) : m_out(out) {}

    void text(const char *name, QString &value) override { add(name, u'"' + value + u'"'); }
    void integer(const char *name, qint32 &value) override { add(name, QString::number(value)); }
    void boolean(const char *name, bool &value) override { add(name, value ? QStringLiteral("true") : QStringLiteral("false")); }
    void enumeration(const char *name, qint32 &ordinal) override { add(name, u'#' + QString::number(ordinal)); }
    void record(const char *name, t_record_slot &slot) override
    {
        add(name, slot.get() ? dump_record(*slot.get()) : QStringLiteral("nil"));
    }
    void list(const char *name, t_list_slot &slot) override { add(name, dump_list(slot.get())); }

private:
    void add(const char *name, const QString &value) { m_out += QLatin1String(name) + u'=' + value + u';'; }

    QString &m_out;
};

} // namespace

void fill_record(t_soap_record &record, t_fill_style style, int &seed)
{
    t_filler filler(style, seed);
    record.visit_fields(filler);
}

void fill_list(t_soap_list &list, t_fill_style style, int &seed)
{
    // A full list gets two elements; any other style leaves it empty.
    list.set_length(style == t_fill_style::full ? 2 : 0);
    for (int i = 0; i < list.length(); ++i) {
        if (list.holds_records())
            fill_record(list.record_at(i), style, seed);
        else
            list.set_text_at(i, QStringLiteral("line %1 \u00f6").arg(seed++));
    }
}

// Gives for example "T{n=4;flag=true;}", the record's type name around its fields in visiting
// order.
QString dump_record(t_soap_record &record)
{
    QString out = QLatin1String(record.type_name()) + u'{';
    t_dumper dumper(out);
    record.visit_fields(dumper);
    return out + u'}';
}

QString dump_list(const t_soap_list *list)
{
    // A missing list prints as absent, unlike an empty one, which prints as [].
    if (!list)
        return QStringLiteral("absent");
    QString out = QStringLiteral("[");
    for (int i = 0; i < list->length(); ++i)
        out += (list->holds_records() ? dump_record(list->record_at(i)) : u'"' + list->text_at(i) + u'"') + u',';
    return out + u']';
}
