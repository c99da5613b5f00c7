/*
 * Reads and writes tables as datapacket XML and moves them to and from scrambled files. Saving
 * runs dataset_to_xml, XORs the bytes with scramble_bytes and writes them atomically. Opening
 * reverses these steps and hands the document to t_datapacket_reader, which fills a fresh table
 * while charging each column, row and value against a memory budget. The loaded table replaces the
 * caller's only after the whole document has been read. Each table gets a deletion column: rows
 * marked "T" in it are left out on save, and its value is never read back from a file.
 */
#include "buf_utils.h"

#include "atomic_file.h"
#include "tables/quorbix_error.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr int max_column_width = 999999;

// Attribute order of the datapacket format: a shorter name first, equal lengths by code.
bool attribute_name_less(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.compare(b, Qt::CaseSensitive) < 0;
}

// Appends an attribute value with the standard escapes; tab, line feed and carriage return
// become character references so that values of several lines read back unchanged.
// Characters XML 1.0 cannot carry at all (other control characters) are left out.
void append_escaped(QString &out, const QString &value)
{
    // Works on code points so that a surrogate pair is checked and written as one character.
    const auto ucs4 = value.toUcs4();
    for (char32_t c : ucs4) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // XML attribute normalisation turns literal tabs and line breaks into spaces when the
        // document is read, while character references survive it.
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default:
            // A dropped character is gone for good, so such a value reads back shorter than it was
            // written.
            if (!is_xml_char(c))
                break;
            if (c < 0x10000) {
                out += QChar(char16_t(c));
            } else {
                out += QChar(QChar::highSurrogate(c));
                out += QChar(QChar::lowSurrogate(c));
            }
        }
    }
}

// Simple values (names, widths) never need more than the common escapes.
bool needs_escaping(const QString &value)
{
    for (QChar ch : value) {
        const char16_t c = ch.unicode();
        // Any control character, markup character, surrogate, or U+FFFE or U+FFFF sends the value
        // through the full escaper; any other value is copied as it stands.
        if (c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || ch.isSurrogate() || c >= 0xFFFE)
            return true;
    }
    return false;
}

void append_attribute(QString &out, const QString &name, const QString &value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    if (needs_escaping(value))
        append_escaped(out, value);
    else
        out += value;
    out += QLatin1Char('"');
}

int read_width(QStringView text)
{
    bool ok = false;
    // Only ASCII digits pass, so signs, spaces and empty text are refused before toInt, and
    // toInt's own failure catches overflow.
    const bool digits_only = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    const int width = digits_only ? text.toInt(&ok) : -1;
    if (!ok || width < 0 || width > max_column_width)
        throw t_error(QStringLiteral("'%1' is not a valid column width").arg(text));
    return width;
}

// One FIELD element: the width is its first attribute and the name its second, in the
// format's attribute order.
t_field_def read_field(const QXmlStreamAttributes &attributes)
{
    QList<QStringView> names;
    for (const auto &a : attributes)
        names.append(a.qualifiedName());
    // The attributes are sorted in the format's order, so the width and the name are found by
    // position, whatever the attributes are called.
    std::sort(names.begin(), names.end(), attribute_name_less);
    // Fewer than two attributes cannot supply both a width and a name.
    if (names.size() < 2)
        throw t_error(QStringLiteral("A field definition needs a width and a name"));
    const auto attribute_value = [&attributes](QStringView name) {
        for (const auto &a : attributes) {
            if (a.qualifiedName() == name)
                return a.value().toString();
        }
        return QString();
    };
    t_field_def field;
    // Taken by position after the sort: with WIDTH, attrname and fieldtype, the width comes from
    // WIDTH and the name from attrname.
    field.width = read_width(attribute_value(names.at(0)));
    field.name = attribute_value(names.at(1));
    static const QRegularExpression column_name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.\\-]*$"));
    // A file may not define the deletion column by name; define_columns adds that column itself.
    if (!column_name.match(field.name).hasMatch() || field.name == field_deleted_column)
        throw t_error(QStringLiteral("'%1' is not a valid column name").arg(field.name));
    return field;
}

// What a column takes: its definition in the table and in its two indexes by name.
qint64 column_footprint(const QString &name)
{
    // For example, a column named "id" counts 256 + 4*2 = 264 bytes.
    return 256 + 4 * qint64(name.size());
}

class t_datapacket_reader
{
public:
    t_datapacket_reader(t_buf_dataset_quorbix &table, const QByteArray &document, qint64 memory_budget)
        : m_table(table)
        , m_xml(document)
        , m_budget(memory_budget)
    {}

    void read()
    {
        // The table starts empty, so a document without FIELDS leaves no columns behind.
        m_table.define_columns({});
        int fields_depth = -1;
        int depth = 0;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            // These are refused outright, so no declared entity is expanded while reading.
            case QXmlStreamReader::DTD:
                throw t_error(QStringLiteral("document type declarations are not allowed"));
            case QXmlStreamReader::EntityReference:
                throw t_error(QStringLiteral("entity references are not allowed"));
            case QXmlStreamReader::StartElement:
                ++depth;
                // Each direct child of FIELDS is read as a field, whatever its element name;
                // elements nested deeper are not.
                if (fields_depth >= 0 && depth == fields_depth + 1) {
                    m_fields.append(read_field(m_xml.attributes()));
                    spend(column_footprint(m_fields.constLast().name));
                }
                // A later FIELDS element starts a new column list. When it closes, define_columns
                // replaces the columns and drops the rows read so far.
                if (m_xml.name() == QLatin1String("FIELDS")) {
                    fields_depth = depth;
                    m_fields.clear();
                } else if (m_xml.name() == QLatin1String("ROW") && m_defined) {
                    read_row();
                }
                break;
            case QXmlStreamReader::EndElement:
                // Columns are defined only when FIELDS closes, so each FIELD has been read by
                // then.
                if (depth == fields_depth) {
                    define_columns();
                    fields_depth = -1;
                }
                --depth;
                break;
            default:
                break;
            }
        }
        // Errors of the XML reader itself, a truncated document included, are checked only after
        // the loop has ended.
        if (m_xml.hasError())
            throw t_error(QStringLiteral("%1 (line %2, column %3)")
                              .arg(m_xml.errorString())
                              .arg(m_xml.lineNumber())
                              .arg(m_xml.columnNumber()));
        if (!m_defined)
            throw t_error(QStringLiteral("the document holds no field definitions"));
    }

private:
    void define_columns()
    {
        QList<t_field_def> fields = m_fields;
        QSet<QString> names;
        // Duplicates are compared case-sensitively, so "Id" and "ID" may both exist; column_index
        // then finds the first of them by folded name.
        for (const t_field_def &f : std::as_const(m_fields)) {
            if (names.contains(f.name))
                throw t_error(QStringLiteral("The column '%1' is defined twice").arg(f.name));
            names.insert(f.name);
        }
        // The deletion column goes last, and its width of 1 holds the "T" mark.
        fields.append({field_deleted_column, 1});
        m_table.define_columns(fields);
        m_defined = true;
    }

    void read_row()
    {
        // With this tag a load yields the columns and no rows, however many ROW elements there
        // are.
        if (m_table.tag == t_buf_dataset_quorbix::read_columns_only)
            return;
        const auto &columns = m_table.columns();
        // The row is charged before it exists, so a table over budget fails before the allocation.
        spend(t_buf_dataset_quorbix::row_footprint(columns.size()));
        m_table.append();
        const QXmlStreamAttributes attributes = m_xml.attributes();
        for (const auto &a : attributes) {
            // Attributes match columns by exact name, and unknown ones are skipped. The deletion
            // column is never read from a file, so no loaded row starts out deleted.
            const int c = m_table.exact_column_index(a.qualifiedName().toString());
            if (c < 0 || columns.at(c).name == field_deleted_column)
                continue;
            // Charged at the length set_value keeps after cutting to the width, which matches
            // footprint().
            spend(t_buf_dataset_quorbix::value_footprint(qMin(a.value().size(), qsizetype(columns.at(c).width))));
            m_table.set_value(c, a.value().toString());
        }
    }

    // Counts what the table is about to take; refuses the table once its budget is spent.
    void spend(qint64 bytes)
    {
        // A running total for the whole document; a row of empty values still costs its row
        // footprint.
        m_spent += bytes;
        if (m_spent > m_budget)
            throw t_error(QStringLiteral("the table would take more memory than its file may (%1 columns, %2 rows read)")
                              .arg(m_fields.size())
                              .arg(m_table.row_count()));
    }

    t_buf_dataset_quorbix &m_table;
    QXmlStreamReader m_xml;
    qint64 m_budget;
    qint64 m_spent = 0;
    QList<t_field_def> m_fields;
    bool m_defined = false;
};

QString file_error(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot read the table file %1: %2").arg(path, reason);
}

} // namespace

bool is_xml_char(char32_t c)
{
    // The Char production of XML 1.0: tab, line feed and carriage return, then the ranges that
    // leave out the surrogates and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QString join_path(const QString &folder, const QString &file_name)
{
    // "data" and "t.xml" give "data/t.xml", "data/" gives the same, and an empty folder gives the
    // bare name.
    if (folder.isEmpty())
        return file_name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + file_name;
    return folder + QLatin1Char('/') + file_name;
}

void scramble_bytes(QByteArray &bytes)
{
    char *data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto p = quint64(i);
        // Each byte is XORed with a mask that depends only on its position, so a second call
        // restores the bytes and the length never changes.
        data[i] = char(quint8(data[i]) ^ quint8((p * 167u + (p >> 8) * 13u + 0x5Bu) & 0xFFu));
    }
}

QByteArray dataset_to_xml(t_buf_dataset_quorbix &table)
{
    const auto &columns = table.columns();
    QList<int> row_order; // attribute order of a ROW: by name as the format sorts them
    for (int c = 0; c < columns.size(); ++c)
        row_order.append(c);
    std::sort(row_order.begin(), row_order.end(), [&columns](int a, int b) {
        return attribute_name_less(columns.at(a).name, columns.at(b).name);
    });
    // This is -1 for a table defined without a deletion column, and then every row is written.
    const int deleted = table.column_index(field_deleted_column);

    QString out;
    // A capacity guess only; the string grows past it as needed.
    out.reserve(256 + table.row_count() * (columns.size() * 24 + 16));
    out += QLatin1String("<?xml version=\"1.0\"?>\n<DATAPACKET><METADATA><FIELDS>");
    for (const t_field_def &f : columns) {
        if (f.name == field_deleted_column)
            continue;
        out += QLatin1String("\n<FIELD");
        // The attributes are written in the format's order: WIDTH, attrname, fieldtype.
        append_attribute(out, QStringLiteral("WIDTH"), QString::number(f.width));
        append_attribute(out, QStringLiteral("attrname"), f.name);
        append_attribute(out, QStringLiteral("fieldtype"), QStringLiteral("string"));
        out += QLatin1String("/>");
    }
    out += QLatin1String("\n</FIELDS></METADATA><ROWDATA>");
    // The loop walks the table's own cursor, which afterwards stays on the last row with eof set.
    for (table.first(); !table.eof(); table.next()) {
        // Only exactly "T" marks a deleted row here, not the wider reading of flag_of_text.
        if (deleted >= 0 && table.value(deleted) == QLatin1String("T"))
            continue;
        out += QLatin1String("\n<ROW");
        // Every column is written, the deletion column included; the reader ignores that column.
        for (int c : std::as_const(row_order))
            append_attribute(out, columns.at(c).name, table.value(c));
        out += QLatin1String("/>");
    }
    out += QLatin1String("\n</ROWDATA></DATAPACKET>\n");
    return out.toUtf8();
}

qint64 table_memory_budget(qsizetype document_bytes)
{
    // A 1,000,000-byte document allows 16,000,000 bytes, while a 100,000-byte one would allow
    // 1,600,000 and so gets the 4 MiB floor.
    return qMax(min_table_memory_budget, qint64(document_bytes) * table_memory_factor);
}

void load_dataset_from_xml(t_buf_dataset_quorbix &table, const QByteArray &document)
{
    load_dataset_from_xml(table, document, table_memory_budget(document.size()));
}

void load_dataset_from_xml(t_buf_dataset_quorbix &table, const QByteArray &document, qint64 memory_budget)
{
    // The document is read into a separate table, so a failed read leaves the caller's table as it
    // was; the tag is copied so that read_columns_only still applies.
    t_buf_dataset_quorbix loaded;
    loaded.tag = table.tag;
    t_datapacket_reader(loaded, document, memory_budget).read();
    // The last row becomes current, as it would after appending the rows one by one.
    if (loaded.row_count() > 0)
        loaded.go_to(loaded.row_count() - 1);
    table = std::move(loaded);
}

bool save_xml_scrambled(const QByteArray &document, const QString &folder, const QString &file_name,
                        QString &error_text)
{
    QByteArray bytes = document;
    scramble_bytes(bytes);
    return write_file_atomically(join_path(folder, file_name), bytes, error_text);
}

bool load_xml_scrambled(QByteArray &document, const QString &folder, const QString &file_name)
{
    const QString path = join_path(folder, file_name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw t_error(file_error(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw t_error(file_error(path, file.errorString()));
    // An empty file is refused here instead of being passed to the XML reader.
    if (bytes.isEmpty())
        throw t_error(file_error(path, QStringLiteral("the file is empty")));
    // The same XOR mask that scrambled the bytes on save turns them back into the plain document.
    scramble_bytes(bytes);
    document = std::move(bytes);
    return true;
}

bool open_table_in(t_buf_dataset_quorbix &table, const QString &folder, const QString &file_name)
{
    QByteArray document;
    load_xml_scrambled(document, folder, file_name);
    try {
        load_dataset_from_xml(table, document);
    } catch (const t_error &e) {
        // Parse errors are raised again with the file's path; read errors from load_xml_scrambled
        // already name it.
        throw t_error(file_error(join_path(folder, file_name), e.text()));
    }
    return true;
}

bool save_table_in(t_buf_dataset_quorbix &table, const QString &folder, const QString &file_name)
{
    QString ignored;
    return save_xml_scrambled(dataset_to_xml(table), folder, file_name, ignored);
}

void load_table_from_xml_text(t_buf_dataset_quorbix &table, const QString &text)
{
    load_dataset_from_xml(table, text.toUtf8());
    // Unlike open_table_in, a table loaded from text starts at its first row.
    table.first();
}

void mark_row_deleted(t_buf_dataset_quorbix &table)
{
    // This throws t_error when the table has no current row or no deletion column. The row is left
    // out only when the table is next saved.
    table.set_value(field_deleted_column, QStringLiteral("T"));
}

bool create_table(const QString &folder, const QString &file_name, const QStringList &column_names,
                  const QList<int> &widths, QString &error_text)
{
    error_text.clear();
    t_buf_dataset_quorbix table;
    try {
        // Columns are paired with widths by position, so the two lists must have the same length.
        if (column_names.size() != widths.size())
            throw t_error(QStringLiteral("Every column needs a width"));
        QList<t_field_def> fields;
        for (int i = 0; i < column_names.size(); ++i)
            fields.append({column_names.at(i), widths.at(i)});
        // The new file holds only column definitions and no rows.
        fields.append({field_deleted_column, 1});
        table.define_columns(fields);
    } catch (const t_error &e) {
        error_text = e.text();
        return false;
    }
    return save_table_in(table, folder, file_name);
}

bool append_row_to_table(const QString &folder, const QString &file_name, const QStringList &column_names,
                         const QStringList &values, QString &error_text)
{
    error_text.clear();
    t_buf_dataset_quorbix table;
    // A missing or unreadable file raises t_error here instead of returning false.
    open_table_in(table, folder, file_name);
    try {
        table.append();
        for (int i = 0; i < column_names.size(); ++i)
            table.set_value(column_names.at(i), values.value(i));
    } catch (const t_error &e) {
        error_text = e.text();
        return false;
    }
    return save_table_in(table, folder, file_name);
}
