#pragma once

#include <QTreeWidget>

// A flat list of rows under one captioned column, each row a text carrying an integer (the
// index of the record it shows); whole rows are selected.
class t_report_list : public QTreeWidget
{
    Q_OBJECT

public:
    t_report_list(const QString &column_caption, QWidget *parent);

    int row_count() const { return topLevelItemCount(); }
    // The row of the current item; -1 when there is none.
    int current_row() const;
    void set_current_row(int row);
    QString row_text(int row) const;
    int row_data(int row) const;
    void add_row(const QString &text, int data);
    // The texts of all rows, in order.
    QStringList row_texts() const;

signals:
    void current_row_changed(int row);
};
