/*
 * Keeps a manager and its subscriptions pointing at each other: a subscription's m_manager is set
 * and cleared only by the manager. Broadcast and find_claimed walk a copy of the entries from the
 * back and check each against the live list, so callbacks may register or unregister subscriptions
 * while being called.
 */
#include "refresh_mgr.h"

#include <algorithm>
#include <memory>

t_frame_notifiable::t_frame_notifiable(t_notify_callback notify_callback, t_claim_callback claim_callback)
    : m_notify(std::move(notify_callback))
    , m_claim(std::move(claim_callback))
{}

t_frame_notifiable::~t_frame_notifiable()
{
    unregister();
}

void t_frame_notifiable::notify(t_list_of_nodes *list, t_list_able *item, t_change_kind kind) const
{
    if (m_notify)
        m_notify(list, item, kind);
}

bool t_frame_notifiable::claims(t_list_able *item) const
{
    return m_claim ? m_claim(item) : false;
}

void t_frame_notifiable::register_with(t_refresh_mgr &manager)
{
    manager.register_subscription(*this);
}

void t_frame_notifiable::unregister()
{
    if (m_manager)
        m_manager->unregister_subscription(*this);
}

t_refresh_mgr::~t_refresh_mgr()
{
    // The entries are not erased one by one; clearing each back-pointer makes a later unregister
    // from a subscription's destructor do nothing.
    for (const t_entry &entry : m_entries)
        entry.subscription->m_manager = nullptr;
}

void t_refresh_mgr::register_subscription(t_frame_notifiable &subscription)
{
    if (subscription.m_manager == this)
        return;
    // Leaving the old manager first keeps each subscription in at most one list.
    if (subscription.m_manager)
        subscription.m_manager->unregister_subscription(subscription);
    // A subscription freed during a walk and a new one made at the same address get different
    // serials, so the walk does not call the new one through the old entry.
    m_entries.push_back({&subscription, m_next_serial++});
    subscription.m_manager = this;
}

void t_refresh_mgr::unregister_subscription(t_frame_notifiable &subscription)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const t_entry &entry) { return entry.subscription == &subscription; });
    if (it == m_entries.end())
        return;
    m_entries.erase(it);
    subscription.m_manager = nullptr;
}

bool t_refresh_mgr::is_registered(const t_entry &entry) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const t_entry &current) {
        return current.subscription == entry.subscription && current.serial == entry.serial;
    });
}

void t_refresh_mgr::broadcast(t_list_of_nodes *list, t_list_able *item, t_change_kind kind)
{
    // The copy keeps iterators valid when a callback erases from m_entries; subscriptions added
    // during the walk are not in it and are not called.
    const std::vector<t_entry> snapshot = m_entries;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // A linear scan per entry, so one walk costs the square of the count.
        if (is_registered(*it))
            it->subscription->notify(list, item, kind);
    }
}

bool t_refresh_mgr::find_claimed(t_list_able *item)
{
    const std::vector<t_entry> snapshot = m_entries;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        if (is_registered(*it) && it->subscription->claims(item))
            return true;
    }
    return false;
}

namespace {

std::unique_ptr<t_refresh_mgr> g_refresh_manager;

} // namespace

t_refresh_mgr &refresh_manager()
{
    create_refresh_manager();
    return *g_refresh_manager;
}

void create_refresh_manager()
{
    if (!g_refresh_manager)
        g_refresh_manager = std::make_unique<t_refresh_mgr>();
}

// After this, refresh_manager makes a fresh, empty manager; subscriptions of the freed one were
// detached by its destructor.
void free_refresh_manager()
{
    g_refresh_manager.reset();
}
