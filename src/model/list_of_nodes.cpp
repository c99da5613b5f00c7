#include "list_of_nodes.h"

#include "model/base_installed_data.h"
#include "model/base_lists.h"
#include "model/base_server.h"
#include "model/node_able.h"
#include "model/refresh_mgr.h"
#include "model/tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "protocol/soap_list.h"
#include "protocol/soap_records.h"

#include <algorithm>

namespace {

// Letter case as the lists compare it: only the ASCII letters change.
QString ascii_upper(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

QString ascii_lower(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    return result;
}

// Whether a record of the list that is not marked deleted has exactly this key (or name).
bool soap_list_has(const t_soap_list &records, const QString &text, bool by_name)
{
    if (!records.holds_records())
        return false;
    for (int i = 0; i < records.length(); ++i) {
        const t_soap_record &record = records.record_at(i);
        const auto *keyed = dynamic_cast<const t_soap_key_item *>(&record);
        if (!keyed || keyed->is_deleted)
            continue;
        if (!by_name && keyed->key == text)
            return true;
        const auto *named = dynamic_cast<const t_soap_named_item *>(&record);
        if (by_name && named && named->name == text)
            return true;
    }
    return false;
}

} // namespace

t_list_of_nodes::t_list_of_nodes(bool owns_items, t_node_able *owner_node)
    : m_owns_items(owns_items)
    , m_owner_node(owner_node)
{}

t_list_of_nodes::~t_list_of_nodes()
{
    // Last item first; each removal is announced while the item is still whole.
    while (!m_entries.empty()) {
        t_entry &last = m_entries.back();
        t_list_able *item = last.item;
        last.leaving = true;
        if (m_owns_items)
            announce(item, t_change_kind::removed);
        const int index = find_entry(item, true);
        if (index < 0)
            continue; // the item went meanwhile
        std::unique_ptr<t_list_able> owned = take_entry(size_t(index));
        if (owned)
            owned->leave_lists();
    }
}

QString t_list_of_nodes::class_name() const
{
    return QStringLiteral("t_list_of_nodes");
}

t_node_able *t_list_of_nodes::owner_node() const
{
    return m_owner_node.data();
}

void t_list_of_nodes::set_owner_node(t_node_able *node)
{
    m_owner_node = node;
}

bool t_list_of_nodes::can_edit(t_list_able *)
{
    if (admin_session())
        return true;
    ui_services().show_information(QStringLiteral("Cannot edit, you are not logged in as administrator."));
    return false;
}

bool t_list_of_nodes::save_item(t_list_able *item)
{
    if (item->update_class() == t_uc_unknown) {
        ui_services().show_error(QStringLiteral("Internal Error: Update class not set for this item : ") + class_name());
        return false;
    }
    if (!data_root) {
        ui_services().show_error(QStringLiteral("Internal Error: Installed Data Class not set for this list : ")
                                 + class_name());
        return false;
    }
    std::unique_ptr<INuvel> service;
    t_base_server *server = data_root->server();
    if (!server || !server->get_service(service) || !service)
        return false;
    t_soap_session *session = admin_session();
    if (!session) {
        // The administrator logged out while the item was being edited.
        ui_services().show_information(QStringLiteral("Cannot edit, you are not logged in as administrator."));
        return false;
    }

    t_soap_named_item record;
    record.key = item->key();
    record.name = item->name();
    record.description = item->description();
    const bool saved = service->exec_modify_named_item(*session, record, class_name(), item->update_class());
    if (saved)
        notify_changed(item);
    return saved;
}

bool t_list_of_nodes::save_new_item(t_list_able *)
{
    return false;
}

void t_list_of_nodes::load_items() {}

void t_list_of_nodes::new_item()
{
    ui_services().show_information(QStringLiteral("You are not permitted to add a new item."));
}

void t_list_of_nodes::edit_item(t_list_able *item)
{
    ui_services().open_item_editor(this, item, item->editor_class(), {}, &t_list_of_nodes::can_edit_operation,
                                   default_editor_rect);
}

void t_list_of_nodes::delete_item(t_list_able *)
{
    ui_services().show_information(QStringLiteral("You are not permitted to delete this item."));
}

int t_list_of_nodes::index_of(const t_list_able *item) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [item](const t_entry &entry) { return entry.item == item; });
    return it == m_entries.end() ? -1 : int(it - m_entries.begin());
}

void t_list_of_nodes::report_error(const QString &text) const
{
    if (on_error)
        on_error(text);
}

t_list_able *t_list_of_nodes::find_by_key(const QString &key) const
{
    const QString wanted = ascii_upper(key);
    for (const t_entry &entry : m_entries) {
        if (ascii_upper(entry.item->key()) == wanted)
            return entry.item;
    }
    QString text = QStringLiteral("object not located in list: [") + key + QStringLiteral("] in ") + class_name()
                   + QStringLiteral("\n\r");
    if (!m_entries.empty()) {
        const t_list_able *last = m_entries.back().item;
        text += QLatin1Char('[') + last->key() + QStringLiteral("],[") + last->name() + QLatin1Char(']');
    }
    report_error(text);
    throw t_error(text);
}

t_list_able *t_list_of_nodes::find_by_name(const QString &name) const
{
    const QString wanted = ascii_lower(name);
    for (const t_entry &entry : m_entries) {
        if (ascii_lower(entry.item->name()) == wanted)
            return entry.item;
    }
    return nullptr;
}

void t_list_of_nodes::append(t_list_able *item, std::unique_ptr<t_list_able> owned)
{
    Q_ASSERT_X(item, "t_list_of_nodes::add_item", "no item");
    Q_ASSERT_X(bool(owned) == m_owns_items, "t_list_of_nodes::add_item",
               "an owning list takes its items, any other list only refers to them");
    m_entries.push_back({item, std::move(owned)});
    item->m_held_by.push_back(this);
    item->m_owner_list = this;
    announce(item, t_change_kind::added);
}

int t_list_of_nodes::find_entry(const t_list_able *item, bool leaving) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const t_entry &entry) {
        return entry.item == item && entry.leaving == leaving;
    });
    return it == m_entries.end() ? -1 : int(it - m_entries.begin());
}

std::unique_ptr<t_list_able> t_list_of_nodes::take_entry(size_t index)
{
    t_list_able *item = m_entries[index].item;
    std::unique_ptr<t_list_able> owned = std::move(m_entries[index].owned);
    m_entries.erase(m_entries.begin() + qsizetype(index));
    auto &held_by = item->m_held_by;
    const auto place = std::find(held_by.begin(), held_by.end(), this);
    if (place != held_by.end())
        held_by.erase(place);
    return owned;
}

void t_list_of_nodes::drop_entry_silently(t_list_able *item)
{
    const int index = index_of(item);
    if (index < 0)
        return;
    // The item is being freed by someone else already: never free it a second time.
    [[maybe_unused]] t_list_able *released = take_entry(size_t(index)).release();
}

bool t_list_of_nodes::remove_item(t_list_able *item)
{
    return remove_entry(item, true);
}

bool t_list_of_nodes::remove_entry(t_list_able *item, bool owned_too)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const t_entry &entry) {
        return entry.item == item && !entry.leaving && (owned_too || !entry.owned);
    });
    if (it == m_entries.end())
        return false;
    it->leaving = true; // a nested removal of the same place finds nothing to do
    announce(item, t_change_kind::removed);
    const int index = find_entry(item, true);
    if (index < 0)
        return true; // the item was freed meanwhile and left on its own
    std::unique_ptr<t_list_able> owned = take_entry(size_t(index));
    if (owned)
        owned->leave_lists();
    return true;
}

void t_list_of_nodes::notify_changed(t_list_able *item)
{
    announce(item, t_change_kind::changed);
}

void t_list_of_nodes::remove_keys_not_in(const t_soap_list &records)
{
    remove_where([&records](t_list_able *item) { return !soap_list_has(records, item->key(), false); });
}

void t_list_of_nodes::remove_names_not_in(const t_soap_list &records,
                                          const std::function<bool(const t_list_able *)> &of_class)
{
    remove_where([&](t_list_able *item) { return of_class(item) && !soap_list_has(records, item->name(), true); });
}

void t_list_of_nodes::remove_all()
{
    remove_where([](t_list_able *) { return true; });
}

void t_list_of_nodes::remove_where(const std::function<bool(t_list_able *)> &doomed)
{
    for (int i = count() - 1; i >= 0; --i) {
        if (i < count() && doomed(item(i)))
            remove_item(item(i));
    }
}

QString t_list_of_nodes::unique_name(const QString &name) const
{
    for (int n = 1;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (!find_by_name(candidate))
            return candidate;
    }
}

bool t_list_of_nodes::confirm_delete(t_list_able *item)
{
    return ui_services().confirm(QStringLiteral("Delete item : ") + item->name());
}

t_soap_session *t_list_of_nodes::admin_session() const
{
    if (!data_root || !data_root->server() || !data_root->server()->logins())
        return nullptr;
    return data_root->server()->logins()->get_admin_session();
}

bool t_list_of_nodes::new_soap_item(std::unique_ptr<t_soap_named_item> &record, t_soap_session *&session,
                                    std::unique_ptr<INuvel> &service)
{
    if (!data_root) {
        ui_services().show_error(QStringLiteral("Internal Error: Installed Data Class not set for this list : ")
                                 + class_name());
        return false;
    }
    t_base_server *server = data_root->server();
    try {
        if (!server || !server->get_service(service) || !service)
            return false;
    } catch (const std::exception &) {
        return false; // the call routine has reported it already
    }
    session = admin_session();
    if (!session) {
        ui_services().show_information(QStringLiteral("Cannot add item, no admin login detected."));
        return false;
    }
    if (!soap_class) {
        ui_services().show_information(QStringLiteral("Internal Error: Soap class for this item is not set."));
        return false;
    }
    record = soap_class();
    return true;
}

void t_list_of_nodes::set_key_and_notify(const t_soap_named_item &record, t_list_able *item)
{
    item->assign_from_soap(record);
    notify_changed(item);
}

bool t_list_of_nodes::can_edit_operation(t_list_able *item, t_list_of_nodes *list)
{
    return list && list->can_edit(item);
}

bool t_list_of_nodes::save_item_operation(t_list_able *item, t_list_of_nodes *list)
{
    return list && list->save_item(item);
}

bool t_list_of_nodes::save_new_item_operation(t_list_able *item, t_list_of_nodes *list)
{
    return list && list->save_new_item(item);
}

void t_list_of_nodes::announce(t_list_able *item, t_change_kind kind)
{
    refresh_manager().broadcast(this, item, kind);
}

