/*
 * Implements the lists behind the trees and lists. Each entry pairs an item pointer with its
 * ownership, which only an owning list has, and a leaving mark; each item keeps a matching
 * back-reference in m_held_by. A removal marks the entry leaving, announces it through the refresh
 * manager while the item is still whole, finds the entry again because subscribers may have edited
 * the list, and only then takes it out. A freed owned item first leaves the lists that only refer
 * to it. Key lookups compare ASCII upper case and use a hash index that is built on demand for
 * longer lists.
 */
#include "list_of_nodes.h"

#include "model/node_able.h"
#include "model/refresh_mgr.h"
#include "model/soap_array_search.h"
#include "tables/quorbix_error.h"

#include <algorithm>

namespace {

// Letter case as the lists compare it: only the ASCII letters change.
QString ascii_upper(const QString &text)
{
    // Only a to z are shifted, so the comparison never depends on the locale; for example "ab_é"
    // becomes "AB_é".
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
        // The mark is set first, so a nested remove_entry for this item skips this place instead
        // of removing it a second time.
        last.leaving = true;
        // Only an owning list announces removals when it is destroyed; a list that only refers to
        // its items drops them without an announcement.
        if (m_owns_items)
            announce(item, t_change_kind::removed);
        // Mostly the place is still the last one; a subscriber may have changed the list.
        const bool still_last = !m_entries.empty() && m_entries.back().item == item && m_entries.back().leaving;
        // find_entry with leaving true finds the place marked above wherever it has moved.
        const int index = still_last ? int(m_entries.size()) - 1 : find_entry(item, true);
        if (index < 0)
            continue; // the item went meanwhile
        std::unique_ptr<t_list_able> owned = take_entry(size_t(index));
        // The item leaves every list that refers to it before the unique_ptr frees it at the end
        // of this pass.
        if (owned)
            owned->leave_lists();
    }
}

QString t_list_of_nodes::class_name() const
{
    return QString::fromLatin1(metaObject()->className());
}

void t_list_of_nodes::load_items() {}

t_node_able *t_list_of_nodes::owner_node() const
{
    return m_owner_node.data();
}

void t_list_of_nodes::set_owner_node(t_node_able *node)
{
    m_owner_node = node;
}

void t_list_of_nodes::announce(t_list_able *item, t_change_kind kind)
{
    refresh_manager().broadcast(this, item, kind);
}

void t_list_of_nodes::append(t_list_able *item, std::unique_ptr<t_list_able> owned, bool announced)
{
    Q_ASSERT_X(item, "t_list_of_nodes::add_item", "no item");
    // The pointer and the owned object are passed separately because a referring list receives an
    // empty unique_ptr.
    Q_ASSERT_X(bool(owned) == m_owns_items, "t_list_of_nodes::add_item",
               "an owning list takes its items, any other list only refers to them");
    m_entries.push_back({item, std::move(owned)});
    item->m_held_by.push_back(this);
    // An invalid index stays invalid; a valid one is kept current so that find_key need not
    // rebuild it.
    if (m_key_index_valid)
        index_key(item);
    if (!announced)
        return;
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
    // A removal can change which item comes first for a key, so the index is dropped instead of
    // patched.
    forget_key_index();
    auto &held_by = item->m_held_by;
    // Only one back-reference is erased, matching the one place removed; an item placed twice in
    // this list keeps the other reference.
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

bool t_list_of_nodes::remove_entry(t_list_able *item, bool owned_too, bool last_place)
{
    // Without owned_too an owning place is never chosen, so leave_lists cannot take an item out of
    // the list that owns it.
    const auto removable = [&](const t_entry &entry) {
        return entry.item == item && !entry.leaving && (owned_too || !entry.owned);
    };
    int index = -1;
    // With last_place the search runs from the end. For example, with six entries and matching
    // places at 1 and 4, rend minus the iterator is 5, so index becomes 4.
    if (last_place) {
        const auto it = std::find_if(m_entries.rbegin(), m_entries.rend(), removable);
        index = it == m_entries.rend() ? -1 : int(m_entries.rend() - it) - 1;
    } else {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), removable);
        index = it == m_entries.end() ? -1 : int(it - m_entries.begin());
    }
    if (index < 0)
        return false;
    m_entries[size_t(index)].leaving = true; // a nested removal of the same place finds nothing to do
    announce(item, t_change_kind::removed);
    // Mostly the place is where it was; a subscriber may have changed the list.
    const bool in_place = size_t(index) < m_entries.size() && m_entries[size_t(index)].item == item
        && m_entries[size_t(index)].leaving;
    if (!in_place)
        index = find_entry(item, true);
    if (index < 0)
        return true; // the item was freed meanwhile and left on its own
    std::unique_ptr<t_list_able> owned = take_entry(size_t(index));
    if (owned)
        owned->leave_lists();
    return true;
}

int t_list_of_nodes::index_of(const t_list_able *item) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [item](const t_entry &entry) { return entry.item == item; });
    return it == m_entries.end() ? -1 : int(it - m_entries.begin());
}

void t_list_of_nodes::report_error(const QString &text) const
{
    if (m_on_error)
        m_on_error(text);
}

void t_list_of_nodes::forget_key_index() const
{
    if (!m_key_index_valid)
        return;
    m_key_index_valid = false;
    m_key_index.clear();
}

void t_list_of_nodes::index_key(t_list_able *item) const
{
    // Keys are indexed in ASCII upper case, matching the lookup in find_key.
    const QString key = ascii_upper(item->key());
    if (!m_key_index.contains(key)) // the first item of a key stays
        m_key_index.insert(key, item);
}

t_list_able *t_list_of_nodes::find_key(const QString &key) const
{
    // A short list is searched faster than an index is built.
    constexpr size_t indexed_from = 16;
    const QString wanted = ascii_upper(key);
    // For example, a list of 16 or more items builds the index once and reuses it until a removal
    // or a key change drops it; a list of 15 is scanned each time.
    if (m_entries.size() >= indexed_from) {
        if (!m_key_index_valid) {
            m_key_index.reserve(qsizetype(m_entries.size()));
            for (const t_entry &entry : m_entries)
                index_key(entry.item);
            m_key_index_valid = true;
        }
        return m_key_index.value(wanted);
    }
    for (const t_entry &entry : m_entries) {
        if (ascii_upper(entry.item->key()) == wanted)
            return entry.item;
    }
    return nullptr;
}

t_list_able *t_list_of_nodes::find_by_key(const QString &key) const
{
    if (t_list_able *found = find_key(key))
        return found;
    QString text = QStringLiteral("object not located in list: [") + key + QStringLiteral("] in ") + class_name()
                   + QStringLiteral("\n\r");
    if (!m_entries.empty()) {
        const t_list_able *last = m_entries.back().item;
        text += QLatin1Char('[') + last->key() + QStringLiteral("],[") + last->name() + QLatin1Char(']');
    }
    // The error goes to the handler and is also thrown, so a caller never continues with a null
    // item.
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

bool t_list_of_nodes::remove_item(t_list_able *item)
{
    return remove_entry(item, true);
}

void t_list_of_nodes::notify_changed(t_list_able *item)
{
    announce(item, t_change_kind::changed);
}

void t_list_of_nodes::remove_where(const std::function<bool(t_list_able *)> &doomed)
{
    for (int i = count() - 1; i >= 0; --i) {
        // Walking down from the end keeps the lower indexes valid after each removal; the i <
        // count() check covers subscribers that removed more than one item.
        if (i < count() && doomed(item(i)))
            remove_item(item(i));
    }
}

void t_list_of_nodes::remove_all()
{
    remove_where([](t_list_able *) { return true; });
}

void t_list_of_nodes::remove_keys_not_in(const t_soap_list &records)
{
    // Each item whose key soap_array_has_key does not find in the records is removed, and its
    // removal is announced.
    remove_where([&records](t_list_able *item) { return !soap_array_has_key(item->key(), records); });
}

void t_list_of_nodes::remove_names_not_in(const t_soap_list &records,
                                          const std::function<bool(const t_list_able *)> &which)
{
    remove_where([&](t_list_able *item) { return which(item) && !soap_array_has_name(item->name(), records); });
}

QString t_list_of_nodes::unique_name(const QString &name) const
{
    // Numbering starts at 1 and a suffix is always appended, so the plain name is never returned;
    // names compare ignoring ASCII case. For example, with "lib_1" taken and "lib_2" free, "lib"
    // gives "lib_2".
    for (int n = 1;; ++n) {
        const QString candidate = name + QLatin1Char('_') + QString::number(n);
        if (!find_by_name(candidate))
            return candidate;
    }
}

void t_list_of_nodes::set_key_and_notify(const t_soap_named_item &record, t_list_able *item)
{
    item->assign_from_soap(record);
    notify_changed(item);
}
