/*
 * Holds the state shared by every edit frame: the list and the item shown, the modified and
 * editable flags, and the refresh subscription. The list and item are held through QPointer, so
 * they read as null once deleted. set_item runs prepare, load_item and update_controls in that
 * order and then emits changed. Refresh notifications arrive through the subscription at
 * on_refresh, which reloads the frame's own item only while it is unmodified and passes a removal
 * on to on_item_gone.
 */
#include "frame_listable_edit_base.h"

#include <QMetaProperty>

#include <utility>
#include <vector>

Tfr_listable_edit_base::Tfr_listable_edit_base(QWidget *parent)
    : QWidget(parent)
{
}

Tfr_listable_edit_base::~Tfr_listable_edit_base()
{
    m_subscription.reset();
}

void Tfr_listable_edit_base::set_modified(bool modified)
{
    m_modified = modified;
    emit changed();
}

void Tfr_listable_edit_base::set_list(t_list_of_nodes *list)
{
    if (list == m_list)
        return;
    m_list = list;
    // This is QWidget::update, a repaint request; no data is reloaded when the list changes.
    update();
}

void Tfr_listable_edit_base::set_item(t_list_able *item)
{
    if (item == m_item)
        return;
    m_item = item;
    prepare();
    load_item();
    // load_item may mark the frame modified through change handlers, so both flags are reset after
    // it. editable is cleared before update_controls reads it.
    m_modified = false;
    m_editable = false;
    update_controls();
    emit changed();
}

std::function<void()> Tfr_listable_edit_base::snapshot_item()
{
    QPointer<t_list_able> item = m_item;
    if (!item)
        return [] {};
    std::vector<std::pair<QByteArray, QVariant>> values;
    const QMetaObject *meta = item->metaObject();
    // Starting at QObject's property count skips the inherited properties. For example, with one
    // QObject property and four properties of the item's own, indices 1 to 4 are read, and only
    // the writable ones are kept.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isWritable())
            values.emplace_back(property.name(), property.read(item));
    }
    const QString new_name = item->new_name();
    return [item, values, new_name] {
        // The item is captured through QPointer, so a restore that runs after the item was deleted
        // does nothing.
        if (!item)
            return;
        for (const auto &[name, value] : values)
            item->setProperty(name.constData(), value);
        item->set_new_name(new_name);
    };
}

void Tfr_listable_edit_base::register_notifiable()
{
    m_subscription = std::make_unique<t_frame_notifiable>(
        [this](t_list_of_nodes *list, t_list_able *item, t_change_kind kind) { on_refresh(list, item, kind); },
        [this](t_list_able *item) { return claims(item); });
    // The callbacks capture this, so the subscription must not outlive the frame; the unique_ptr
    // member ties its lifetime to the frame.
    m_subscription->register_with(refresh_manager());
}

void Tfr_listable_edit_base::release()
{
    before_release();
    // Only unregistered here: release may run inside the subscription's own callback (an
    // item removed closes its window); the subscription goes with the frame.
    if (m_subscription)
        m_subscription->unregister();
}

void Tfr_listable_edit_base::on_refresh(t_list_of_nodes *, t_list_able *item, t_change_kind kind)
{
    if (!item || item != m_item)
        return;
    // Only the frame's own item reloads, and never over edits the user has not saved.
    if (kind == t_change_kind::changed && !m_modified) {
        load_item();
        m_modified = false;
        emit changed();
    } else if (kind == t_change_kind::removed) {
        item_removed(item);
    }
}

bool Tfr_listable_edit_base::claims(t_list_able *item) const
{
    // In the New Item window on_claim is unset, so such a frame never claims its item.
    return item && item == m_item && on_claim && on_claim(item);
}

void Tfr_listable_edit_base::item_removed(t_list_able *item)
{
    // Cleared before the callback, so modified() already reads false inside on_item_gone.
    m_modified = false;
    if (on_item_gone)
        on_item_gone(item);
}
