/*
 * A two-column, read-only table that inspect fills with one row per meta-object property of an
 * object, its name and value. The object is held by a QPointer, so inspected turns null once the
 * object is destroyed.
 */
#include "property_grid.h"

#include <QHeaderView>
#include <QMetaProperty>

t_property_grid::t_property_grid(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
}

void t_property_grid::inspect(QObject *object)
{
    m_object = object;
    setRowCount(0);
    if (!object)
        return;
    const QMetaObject *meta = object->metaObject();
    // objectName (the first property) is Qt's, not the item's.
    setRowCount(meta->propertyCount() - 1);
    for (int i = 1; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.read(object);
        QString text = value.toString();
        // A property holding a QObject shows that object's "name" property instead of its own
        // string form, empty if it has none.
        if (auto *linked = value.value<QObject *>())
            text = linked->property("name").toString();
        setItem(i - 1, 0, new QTableWidgetItem(QString::fromLatin1(property.name())));
        auto *cell = new QTableWidgetItem(text);
        cell->setForeground(QColor(0x80, 0, 0)); // maroon values
        setItem(i - 1, 1, cell);
    }
    resizeColumnToContents(0);
}
