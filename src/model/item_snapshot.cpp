/*
 * Records an item's key and its writable, stored properties through the Qt meta-object, and writes
 * them back with setProperty on restore. The QPointer makes restore and is_of ignore an item that
 * has since been deleted.
 */
#include "item_snapshot.h"

#include "model/list_able.h"

#include <QMetaProperty>

void t_item_snapshot::take(t_list_able &item)
{
    m_item = &item;
    m_key = item.key();
    m_values.clear();
    const QMetaObject *meta = item.metaObject();
    // From the item base on: QObject's own objectName is no part of an item.
    for (int i = t_list_able::staticMetaObject.propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Only properties that restore can write back and that are marked stored are kept.
        if (property.isWritable() && property.isStored())
            m_values.append({QByteArray(property.name()), property.read(&item)});
    }
}

bool t_item_snapshot::is_of(const t_list_able *item) const
{
    return item && m_item == item;
}

void t_item_snapshot::restore() const
{
    if (!m_item)
        return;
    // The key has no property, so it is restored by itself before the properties.
    m_item->set_key(m_key);
    for (const auto &[name, value] : m_values)
        m_item->setProperty(name.constData(), value);
}

void t_item_snapshot::forget()
{
    // m_key is left as it was, but restore does nothing once m_item is null.
    m_item.clear();
    m_values.clear();
}
