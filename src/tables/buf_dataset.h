#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One column of a table: every column holds text of at most `width` characters.
struct t_field_def
{
    QString name;
    int width = 0;
};

// Booleans as the tables hold them.
bool flag_of_text(const QString &text);
QString flag_text(bool on);

// How order_by compares the texts of a column.
enum class t_text_order {
    by_code,          // by character codes, as they stand
    numbers_by_value, // whole numbers by their value ("9" before "10") and before any other
                      // text; other texts by code
};

// An in-memory table of text columns with a current row: the form in which every table the
// IDE keeps on disk or receives from a server is worked with. Values are committed as they are
// assigned; there is no separate edit buffer to post.
class t_buf_dataset_quorbix
{
public:
    static constexpr int read_columns_only = 999; // tag: a load defines the columns, adds no rows

    int tag = 0;

    // Columns. Redefining them drops every row.
    void define_columns(const QList<t_field_def> &fields);
    const QList<t_field_def> &columns() const { return m_columns; }
    // Finds a column by name without regard to letter case; a column of exactly that name
    // comes first. -1 when there is no such column.
    int column_index(const QString &name) const;
    // The column of exactly that name, or -1: how a stored row's attributes meet the columns.
    int exact_column_index(const QString &name) const;
    bool has_column(const QString &name) const { return column_index(name) >= 0; }

    // Rows and the current row (-1 when the table is empty).
    int row_count() const { return int(m_rows.size()); }
    int current_row() const { return m_current; }
    void first();
    void next();
    bool eof() const; // moved past the last row, or no row at all
    void go_to(int row);

    // Appends an empty row and makes it current.
    void append();
    // Makes the first row, in current order, whose column equals the value current.
    bool locate(const QString &column, const QString &value);
    // Orders the rows stably by the given columns; the current row moves to the first.
    void order_by(const QStringList &index_columns, t_text_order order = t_text_order::by_code);

    // Values of the current row. An unknown column reads as empty; assigning to one is an
    // error. A value longer than its column is cut to the column's width.
    QString value(const QString &column) const;
    QString value(int column) const;
    void set_value(const QString &column, const QString &text);
    void set_value(int column, const QString &text);
    // A boolean column: "T" or "F" when written; read as true when the text begins with T or Y
    // in either case, false otherwise (the empty text included).
    bool flag(const QString &column) const { return flag_of_text(value(column)); }
    void set_flag(const QString &column, bool on) { set_value(column, flag_text(on)); }

    // Drops every column and row.
    void clear();

    // What a table takes in memory as the datapacket reader counts it against its budget: each
    // row a string per column, whatever it holds, and each value that is not empty its
    // characters besides.
    static qint64 row_footprint(qsizetype columns);
    static qint64 value_footprint(qsizetype characters);
    qint64 footprint() const;

private:
    QList<t_field_def> m_columns;
    QHash<QString, int> m_column_index;       // by exact name
    QHash<QString, int> m_folded_column_index; // by case-folded name, the first of each
    QList<QStringList> m_rows;
    int m_current = -1;
    bool m_eof = true;
};

// Raises t_error "Field '<column>' not found in <table name>" for the first of the columns that
// the table lacks.
void require_columns(const t_buf_dataset_quorbix &table, const QStringList &columns, const QString &table_name);
