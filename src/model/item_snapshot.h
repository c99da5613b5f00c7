#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

class t_list_able;

// How an item stood at one moment: its key and every stored property it publishes for writing
// (name, description and the text settings of its class), which is everything an edit frame
// changes. Links to other items and child lists are not kept: an edit never changes them.
class t_item_snapshot
{
public:
    void take(t_list_able &item);
    // Whether the snapshot is of this item (and the item still lives).
    bool is_of(const t_list_able *item) const;
    // Puts the item back as it stood; nothing is announced.
    void restore() const;
    void forget();

private:
    QPointer<t_list_able> m_item;
    QString m_key;
    QList<QPair<QByteArray, QVariant>> m_values;
};
