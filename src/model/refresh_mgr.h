#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

class t_list_able;
class t_list_of_nodes;
class t_refresh_mgr;

// What happened to an item of a list. The values go with the announcement as they are.
enum class t_change_kind { added = 0, changed = 1, removed = 2 };

// One change subscription: a frame or window that wants to hear about list changes and may
// claim an item (the item editor uses that to find its own window). It is an RAII handle:
// it leaves its manager when it is destroyed, so a freed subscriber is never called.
class t_frame_notifiable
{
public:
    using t_notify_callback = std::function<void(t_list_of_nodes *list, t_list_able *item, t_change_kind kind)>;
    using t_claim_callback = std::function<bool(t_list_able *item)>;

    explicit t_frame_notifiable(t_notify_callback notify_callback = {}, t_claim_callback claim_callback = {});
    ~t_frame_notifiable();
    t_frame_notifiable(const t_frame_notifiable &) = delete;
    t_frame_notifiable &operator=(const t_frame_notifiable &) = delete;

    void set_notify_callback(t_notify_callback callback) { m_notify = std::move(callback); }
    void set_claim_callback(t_claim_callback callback) { m_claim = std::move(callback); }

    // Calls the notify callback when one is set.
    void notify(t_list_of_nodes *list, t_list_able *item, t_change_kind kind) const;
    // The claim callback's answer; false when none is set.
    bool claims(t_list_able *item) const;

    // Registers with the manager (leaving any other one first; nothing when already there);
    // unregister leaves it.
    void register_with(t_refresh_mgr &manager);
    void unregister();
    t_refresh_mgr *manager() const { return m_manager; }

private:
    friend class t_refresh_mgr;

    t_notify_callback m_notify;
    t_claim_callback m_claim;
    t_refresh_mgr *m_manager = nullptr;
};

// The ordered list of registered subscriptions. It never owns them. Announcements go from
// the most recently registered subscription to the first. A subscriber may unregister itself
// or any other subscriber while it is being called: the walk goes over the subscriptions
// registered when it started and skips every one that has left since.
class t_refresh_mgr
{
public:
    t_refresh_mgr() = default;
    ~t_refresh_mgr();
    t_refresh_mgr(const t_refresh_mgr &) = delete;
    t_refresh_mgr &operator=(const t_refresh_mgr &) = delete;

    void register_subscription(t_frame_notifiable &subscription);
    void unregister_subscription(t_frame_notifiable &subscription);
    int count() const { return int(m_entries.size()); }

    // Notifies every subscription, last registered first. An exception thrown by a callback
    // ends the walk and reaches the announcer.
    void broadcast(t_list_of_nodes *list, t_list_able *item, t_change_kind kind);
    // Whether some subscription claims the item; asks from the last registered and stops at
    // the first that does.
    bool find_claimed(t_list_able *item);

private:
    struct t_entry
    {
        t_frame_notifiable *subscription;
        quint64 serial; // tells a subscription from a later one at the same address
    };

    bool is_registered(const t_entry &entry) const;

    std::vector<t_entry> m_entries;
    quint64 m_next_serial = 1;
};

// The program's manager: every list of the object model announces to it. Made at start-up
// (before any window) and freed at the end; asking for it when it is not there makes it.
t_refresh_mgr &refresh_manager();
void create_refresh_manager();
void free_refresh_manager();
