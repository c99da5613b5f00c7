/*
 * Implements the in-memory text table: a list of columns with two name indexes, rows held as
 * string lists, and a cursor made of a current row and an end flag. The navigation methods move
 * the cursor, set_value writes through it and cuts text to the column width, and order_by reorders
 * the rows in place before resetting the cursor to the first row. Redefining the columns drops all
 * rows. The static footprint helpers give the per-row and per-value sizes that the loader charges
 * against its memory budget.
 */
#include "buf_dataset.h"

#include "tables/quorbix_error.h"

#include <algorithm>
#include <optional>

namespace {

// Cuts a text to a number of characters without splitting a surrogate pair.
QString cut_to_width(const QString &text, int width)
{
    if (text.size() <= width)
        return text;
    int end = width;
    // A high surrogate as the last kept unit would lose its low half. For example, width 3 on "ab"
    // followed by one surrogate pair (four units) finds a high surrogate at index 2 and keeps
    // "ab".
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// The value of a whole number in decimal (an optional sign, then digits), or none.
std::optional<qlonglong> whole_number(const QString &text)
{
    // Only an optional sign followed by ASCII digits qualifies, so " 5" or "5a" give none; a lone
    // "+" or "-" is caught by the size test.
    const qsizetype digits_from = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (text.size() == digits_from)
        return std::nullopt;
    for (qsizetype i = digits_from; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    // A digit string beyond the range of qlonglong fails the conversion and gives none, so it
    // sorts as text.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<qlonglong>(value) : std::nullopt;
}

} // namespace

bool flag_of_text(const QString &text)
{
    return text.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)
        || text.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive);
}

QString flag_text(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
}

void t_buf_dataset_quorbix::define_columns(const QList<t_field_def> &fields)
{
    m_columns = fields;
    m_column_index.clear();
    m_folded_column_index.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        m_column_index.insert(m_columns.at(i).name, i);
        const QString folded = m_columns.at(i).name.toCaseFolded();
        // When two names are equal but for case, the folded index keeps the first. For example,
        // "Name" then "NAME" makes column_index("name") give 0, while "NAME" still finds 1 by the
        // exact index.
        if (!m_folded_column_index.contains(folded))
            m_folded_column_index.insert(folded, i);
    }
    // Old rows no longer match the column count, so they are dropped and the cursor returns to the
    // empty state.
    m_rows.clear();
    m_current = -1;
    m_eof = true;
}

int t_buf_dataset_quorbix::column_index(const QString &name) const
{
    const int exact = exact_column_index(name);
    return exact >= 0 ? exact : m_folded_column_index.value(name.toCaseFolded(), -1);
}

int t_buf_dataset_quorbix::exact_column_index(const QString &name) const
{
    return m_column_index.value(name, -1);
}

void t_buf_dataset_quorbix::first()
{
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
}

void t_buf_dataset_quorbix::next()
{
    if (m_eof)
        return;
    if (m_current + 1 < m_rows.size()) {
        ++m_current;
        return;
    }
    // m_current stays on the last row once eof is set, so value() still reads that row after a
    // loop ends.
    m_eof = true;
}

bool t_buf_dataset_quorbix::eof() const
{
    return m_eof;
}

void t_buf_dataset_quorbix::go_to(int row)
{
    // Unlike value(), which reads empty text, a bad row number is an error here.
    if (row < 0 || row >= m_rows.size())
        throw t_error(QStringLiteral("Row %1 is outside the table").arg(row));
    m_current = row;
    m_eof = false;
}

void t_buf_dataset_quorbix::append()
{
    // Each row gets exactly one empty string per column; value and set_value index it by column
    // without a further size check.
    m_rows.append(QStringList(m_columns.size(), QString()));
    m_current = int(m_rows.size()) - 1;
    m_eof = false;
}

bool t_buf_dataset_quorbix::locate(const QString &column, const QString &value)
{
    const int c = column_index(column);
    if (c < 0)
        return false;
    for (int r = 0; r < m_rows.size(); ++r) {
        // The values are compared exactly and case-sensitively; only the column name is matched
        // without regard to case.
        if (m_rows.at(r).at(c) == value) {
            go_to(r);
            return true;
        }
    }
    return false;
}

void t_buf_dataset_quorbix::order_by(const QStringList &index_columns, t_text_order order)
{
    // Every column is resolved before any row moves, so an unknown name leaves the order
    // untouched.
    QList<int> keys;
    for (const QString &name : index_columns) {
        const int c = column_index(name);
        if (c < 0)
            throw t_error(QStringLiteral("Field '%1' not found").arg(name));
        keys.append(c);
    }
    // Each row's whole numbers are read once, not at every comparison.
    struct t_sort_key
    {
        int row;
        QList<std::optional<qlonglong>> numbers;
    };
    QList<t_sort_key> sorted;
    sorted.reserve(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r) {
        t_sort_key key{r, {}};
        // With by_code the numbers list stays empty, and the comparator uses that to tell the two
        // orders apart.
        if (order == t_text_order::numbers_by_value) {
            for (int c : std::as_const(keys))
                key.numbers.append(whole_number(m_rows.at(r).at(c)));
        }
        sorted.append(std::move(key));
    }
    std::stable_sort(sorted.begin(), sorted.end(), [this, &keys](const t_sort_key &a, const t_sort_key &b) {
        for (int k = 0; k < keys.size(); ++k) {
            // With numbers_by_value, "10", "9", "ab", "-3" come out as "-3", "9", "10", "ab". "7"
            // and "007" tie on value and fall through to the next key.
            if (!a.numbers.isEmpty() && (a.numbers.at(k) || b.numbers.at(k))) {
                // Whole numbers by value and before every other text: mixed with texts by
                // code, "9" < "10" < "1a" < "9" would go round in a circle.
                if (!a.numbers.at(k) || !b.numbers.at(k))
                    return bool(a.numbers.at(k));
                if (*a.numbers.at(k) != *b.numbers.at(k))
                    return *a.numbers.at(k) < *b.numbers.at(k);
                continue;
            }
            const int c = keys.at(k);
            // The texts are compared by UTF-16 code, so uppercase letters sort before lowercase.
            const int cmp = QString::compare(m_rows.at(a.row).at(c), m_rows.at(b.row).at(c), Qt::CaseSensitive);
            if (cmp != 0)
                return cmp < 0;
        }
        // When rows are equal on every key, stable_sort keeps their earlier order.
        return false;
    });
    QList<QStringList> rows;
    rows.reserve(m_rows.size());
    for (const t_sort_key &key : std::as_const(sorted))
        rows.append(std::move(m_rows[key.row]));
    m_rows = std::move(rows);
    first();
}

QString t_buf_dataset_quorbix::value(const QString &column) const
{
    const int c = column_index(column);
    return c < 0 ? QString() : value(c);
}

QString t_buf_dataset_quorbix::value(int column) const
{
    // Reading with no current row or an out-of-range column yields empty text rather than an
    // error, unlike set_value.
    if (m_current < 0 || column < 0 || column >= m_columns.size())
        return QString();
    return m_rows.at(m_current).at(column);
}

void t_buf_dataset_quorbix::set_value(const QString &column, const QString &text)
{
    const int c = column_index(column);
    if (c < 0)
        throw t_error(QStringLiteral("Field '%1' not found").arg(column));
    set_value(c, text);
}

void t_buf_dataset_quorbix::set_value(int column, const QString &text)
{
    if (m_current < 0)
        throw t_error(QStringLiteral("The table has no current row"));
    if (column < 0 || column >= m_columns.size())
        throw t_error(QStringLiteral("Column %1 is outside the table").arg(column));
    // Cutting here keeps every stored value within its width, which footprint() and the loader's
    // accounting rely on.
    m_rows[m_current][column] = cut_to_width(text, m_columns.at(column).width);
}

void t_buf_dataset_quorbix::clear()
{
    // Defining no columns also drops every row and resets the cursor.
    define_columns({});
}

namespace {

// What the heap takes for one block besides the bytes asked for, and what a list or string
// keeps in front of its elements.
constexpr qint64 allocation_overhead = 16;
constexpr qint64 array_header_bytes = 16;

} // namespace

qint64 t_buf_dataset_quorbix::row_footprint(qsizetype columns)
{
    // Counts a fixed cost per row plus one QString slot per column, whether the slot holds text or
    // not.
    return qint64(sizeof(QStringList)) + array_header_bytes + allocation_overhead + qint64(columns) * qint64(sizeof(QString));
}

qint64 t_buf_dataset_quorbix::value_footprint(qsizetype characters)
{
    // An empty value counts nothing. Otherwise the characters plus one more take sizeof(QChar)
    // bytes each, so 3 characters give 4*2 + 16 + 16 = 40.
    return characters == 0 ? 0 : qint64(characters + 1) * qint64(sizeof(QChar)) + array_header_bytes + allocation_overhead;
}

qint64 t_buf_dataset_quorbix::footprint() const
{
    qint64 bytes = 0;
    // Uses the same formulas the reader charges while loading; stored values are already cut to
    // their width, so the totals agree.
    for (const QStringList &row : m_rows) {
        bytes += row_footprint(row.size());
        for (const QString &value : row)
            bytes += value_footprint(value.size());
    }
    return bytes;
}

void require_columns(const t_buf_dataset_quorbix &table, const QStringList &columns, const QString &table_name)
{
    for (const QString &column : columns) {
        // has_column goes through column_index, so a name that differs only in case is accepted.
        if (!table.has_column(column))
            throw t_error(QStringLiteral("Field '%1' not found in %2").arg(column, table_name));
    }
}
