#pragma once

#include <QPointer>
#include <QTableWidget>

// Lists every published property of an object with its value, read-only: the detail panel's
// object inspector.
class t_property_grid : public QTableWidget
{
    Q_OBJECT

public:
    explicit t_property_grid(QWidget *parent = nullptr);

    // Shows the object's properties; none empties the grid.
    void inspect(QObject *object);
    QObject *inspected() const { return m_object.data(); }

private:
    QPointer<QObject> m_object;
};
