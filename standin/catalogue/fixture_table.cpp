/*
 * Keeps a catalogue table as text rows padded to the column count, looks up columns and rows
 * without regard to letter case, and renders the table as a datapacket document through a dataset.
 * Because add makes every row exactly as long as columns, value, find, row_map and to_xml can
 * index a row by any column position.
 */
#include "fixture_table.h"

#include "tables/buf_utils.h"
#include "tables/quorbix_error.h"

#include <algorithm>

void t_fixture_table::add(QStringList values)
{
    if (values.size() > columns.size())
        throw t_error(QStringLiteral("%1: a row has %2 values for %3 columns")
                          .arg(name).arg(values.size()).arg(columns.size()));
    // With three columns, {"a"} is stored as {"a", "", ""}.
    while (values.size() < columns.size())
        values.append(QString());
    rows.append(std::move(values));
}

int t_fixture_table::column(const QString &column_name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(column_name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString t_fixture_table::value(int row, const QString &column_name) const
{
    const int c = column(column_name);
    if (c < 0 || row < 0 || row >= rows.size())
        return QString();
    return rows.at(row).at(c);
}

int t_fixture_table::find(const QString &column_name, const QString &value) const
{
    const int c = column(column_name);
    if (c < 0)
        return -1;
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).at(c).compare(value, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

QMap<QString, QString> t_fixture_table::row_map(int row) const
{
    QMap<QString, QString> map;
    if (row < 0 || row >= rows.size())
        return map;
    for (int c = 0; c < columns.size(); ++c)
        map.insert(columns.at(c), rows.at(row).at(c));
    return map;
}

QString t_fixture_table::to_xml() const
{
    QList<t_field_def> fields;
    for (int c = 0; c < columns.size(); ++c) {
        // Width starts at 20, so a column whose longest value has 35 characters gets 35, and one
        // whose longest has 4 gets 20.
        int width = 20;
        for (const QStringList &row : rows)
            width = std::max(width, int(row.at(c).size()));
        fields.append({columns.at(c), width});
    }
    // The deleted column follows the data columns, and the row loop sets only indexes below
    // columns.size(), so this column gets no value here.
    fields.append({field_deleted_column, 1});

    t_buf_dataset_quorbix table;
    table.define_columns(fields);
    for (const QStringList &row : rows) {
        table.append();
        for (int c = 0; c < columns.size(); ++c)
            table.set_value(c, row.at(c));
    }
    return QString::fromUtf8(dataset_to_xml(table));
}
