#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One catalogue table as the server keeps it: a file name, its columns and rows of text.
// Every row holds exactly one value per column.
struct t_fixture_table
{
    QString name;
    QStringList columns;
    QList<QStringList> rows;

    t_fixture_table() = default;
    t_fixture_table(QString table_name, QStringList column_names)
        : name(std::move(table_name))
        , columns(std::move(column_names))
    {}

    // Appends a row; missing trailing values are empty, surplus values are an error (t_error).
    void add(QStringList values);

    int column(const QString &column_name) const; // -1 when the table has no such column
    QString value(int row, const QString &column_name) const;

    // Index of the first row whose column equals the value without regard to letter case.
    int find(const QString &column_name, const QString &value) const;

    QMap<QString, QString> row_map(int row) const;

    // The plain datapacket document: every column as text, each as wide as its longest value.
    QString to_xml() const;
};
