/*
 * A single-column, flat, read-only tree widget used as a list: each top-level item is a row whose
 * text is column 0 and whose integer sits under Qt::UserRole. Rows are addressed by top-level
 * index, and current_row_changed reports the new index or -1.
 */
#include "report_list.h"

#include <QHeaderView>

namespace {

constexpr int row_data_role = Qt::UserRole;

} // namespace

t_report_list::t_report_list(const QString &column_caption, QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({column_caption});
    header()->setSectionsClickable(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { emit current_row_changed(current ? indexOfTopLevelItem(current) : -1); });
}

int t_report_list::current_row() const
{
    QTreeWidgetItem *item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}

void t_report_list::set_current_row(int row)
{
    // An out-of-range row gives a null item, which clears the current item.
    setCurrentItem(topLevelItem(row));
}

QString t_report_list::row_text(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(0) : QString();
}

int t_report_list::row_data(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    // Out-of-range rows give -1, the same as a row added with data -1.
    return item ? item->data(0, row_data_role).toInt() : -1;
}

void t_report_list::add_row(const QString &text, int data)
{
    auto *item = new QTreeWidgetItem(this, QStringList{text});
    item->setData(0, row_data_role, data);
}

QStringList t_report_list::row_texts() const
{
    QStringList texts;
    for (int row = 0; row < row_count(); ++row)
        texts.append(row_text(row));
    return texts;
}
