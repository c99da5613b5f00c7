// The account store's groups and libraries: what members share with each other.
#include "account_store.h"
#include "member_limits.h"

#include <QUuid>

#include <algorithm>

namespace standin {
namespace {

// The group or library when the caller may change it (its owner or an administrator);
// otherwise none, with the error set.
template <class Record>
Record *changeable(Record *record, const t_member_record &caller, const QString &kind, const QString &refusal,
                   t_store_error &error)
{
    // A null record, as the by-key lookups return, becomes not_found, with `kind` worked into the
    // message, for example "There is no such group."
    if (!record) {
        error.set(store_error::not_found, QStringLiteral("There is no such %1.").arg(kind));
        return nullptr;
    }
    // Administrators pass for any record, and other callers pass only for records whose owner_key
    // is their own key. The record pointer is handed back, so each caller can look up and check in
    // one expression.
    if (!caller.is_admin && caller.key != record->owner_key) {
        error.set(store_error::not_allowed, refusal);
        return nullptr;
    }
    return record;
}

// False, with the error set, when `count` has reached `limit`.
bool below_limit(qsizetype count, qsizetype limit, const QString &refusal, t_store_error &error)
{
    // The check is strict, so a limit of 10 allows ten records: the eleventh attempt sees a count
    // of 10 and is refused. The limit is worked into the refusal's %1.
    if (count < limit)
        return true;
    error.set(store_error::not_allowed, refusal.arg(limit));
    return false;
}

// Counts each group once when the member owns it or is listed in it. create_group also lists the
// owner among the member keys, so an owned group is not counted twice.
qsizetype groups_of(const t_store_state &state, const QString &member_key)
{
    return std::count_if(state.groups.cbegin(), state.groups.cend(), [&](const t_group_record &group) {
        return group.owner_key == member_key || group.member_keys.contains(member_key);
    });
}

// The same test that public_libraries applies, so the listing limit counts exactly what that
// listing returns.
bool is_listed(const t_library_record &library)
{
    return library.is_public || library.is_system;
}

// Whether `library`, stored in place of `existing` (none for a new one), keeps the owner's
// libraries and the public listing within their limits.
bool library_fits(const t_store_state &state, const t_library_record &library, const t_library_record *existing,
                  t_store_error &error)
{
    // The per-owner count applies only to a new library. An edit, or registering again under an
    // existing key, keeps the owner's total unchanged, so it is not checked.
    const auto &all = state.libraries;
    if (!existing
        && !below_limit(std::count_if(all.cbegin(), all.cend(),
                                      [&](const t_library_record &l) { return l.owner_key == library.owner_key; }),
                        member_limits::libraries_per_member,
                        QStringLiteral("You have registered the most libraries a member may: %1."), error))
        return false;
    // The listing limit matters only when a library becomes listed. An unlisted library always
    // fits, and one that was already listed keeps its place even while the listing is full.
    if (!is_listed(library) || (existing && is_listed(*existing)))
        return true;
    // The stored libraries are counted here, and `existing` (if any) was unlisted, so the count
    // does not yet include this library.
    return below_limit(std::count_if(all.cbegin(), all.cend(), is_listed), member_limits::listed_libraries,
                       QStringLiteral("The server lists the most public libraries it may (%1); the library can "
                                      "be registered as a private one."),
                       error);
}

} // namespace

// Returns the groups the caller owns or belongs to, each with the fields of its members. A member
// key with no member record behind it is left out of the list.
bool t_account_store::user_groups(const QString &session_id, QList<t_group_fields> &groups,
                                  t_store_error &error) const
{
    // A shared lock lets several readers in at once; the changing methods take t_change_lock
    // instead.
    std::shared_lock lock(m_mutex);
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    // The output list is cleared only after the session resolves, so a failed call leaves the
    // caller's list as it was.
    groups.clear();
    for (const t_group_record &group : m_state.groups) {
        if (group.owner_key != caller->key && !group.member_keys.contains(caller->key))
            continue;
        t_group_fields fields{group.key, group.name, {}};
        for (const QString &key : group.member_keys) {
            if (const t_member_record *member = m_state.member_by_key(key))
                fields.members.append(member_fields(*member));
        }
        groups.append(fields);
    }
    return true;
}

// The checks run in this order: the change lock, the session, the name, the caller's group limit,
// and then the duplicate name. The first failure sets the error and stops the call.
bool t_account_store::create_group(const QString &session_id, const QString &name, QString &key, t_store_error &error)
{
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    // A name made only of spaces is refused, but the name is stored exactly as given, without
    // trimming.
    if (name.trimmed().isEmpty()) {
        error.set(store_error::invalid_input, QStringLiteral("A group needs a name."));
        return false;
    }
    // Creating a group adds one to the groups the caller owns or belongs to, so it is checked
    // against the same per-member limit that add_group_member uses.
    if (!below_limit(groups_of(m_state, caller->key), member_limits::groups_per_member,
                     QStringLiteral("You own or belong to the most groups a member may: %1."), error))
        return false;
    // Names must differ, ignoring case, only among the caller's own groups. "Team" clashes with
    // "team", but another member's "Team" does not clash.
    for (const t_group_record &group : m_state.groups) {
        if (group.owner_key == caller->key && group.name.compare(name, Qt::CaseInsensitive) == 0) {
            error.set(store_error::already_exists, QStringLiteral("You have a group named \"%1\" already.").arg(name));
            return false;
        }
    }
    // The new key is a fresh UUID string, and the owner is also the first member. That is how
    // user_groups and groups_of find the owner.
    const t_group_record group{QUuid::createUuid().toString(), name, caller->key, {caller->key}};
    if (!commit(lock, {{}, {group}, {}, {}}, error))
        return false;
    // The key is handed out only after the commit succeeds.
    key = group.key;
    return true;
}

bool t_account_store::rename_group(const QString &session_id, const QString &key, const QString &name,
                                   t_store_error &error)
{
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    // The permission check comes before the name check, so a caller who is not the owner gets
    // not_allowed even when the name is empty.
    const t_group_record *group = changeable(m_state.group_by_key(key), *caller, QStringLiteral("group"),
                                             QStringLiteral("Only the group's owner can rename it."), error);
    if (!group)
        return false;
    if (name.trimmed().isEmpty()) {
        error.set(store_error::invalid_input, QStringLiteral("A group needs a name."));
        return false;
    }
    // The whole record is copied and committed with only its name changed.
    t_group_record renamed = *group;
    renamed.name = name;
    return commit(lock, {{}, {renamed}, {}, {}}, error);
}

// Finds the member to add by key when one is given, and by name otherwise. Adding someone already
// in the group passes no limit checks and commits the group unchanged, so repeating the call is
// harmless.
bool t_account_store::add_group_member(const QString &session_id, const QString &group_key, t_member_fields &member,
                                       t_store_error &error)
{
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    const t_group_record *group = changeable(m_state.group_by_key(group_key), *caller, QStringLiteral("group"),
                                             QStringLiteral("Only the group's owner can add members."), error);
    if (!group)
        return false;
    const t_member_record *added = member.key.isEmpty() ? m_state.member_by_name(member.name)
                                                        : m_state.member_by_key(member.key);
    if (!added) {
        error.set(store_error::not_found, QStringLiteral("There is no such member."));
        return false;
    }
    t_group_record changed = *group;
    if (!changed.member_keys.contains(added->key)) {
        // Two limits apply. The first is the group's size, which includes the owner's key; for
        // example, with a limit of 20 and 20 keys held the call is refused. The second is the
        // number of groups the added member already owns or belongs to.
        if (!below_limit(changed.member_keys.size(), member_limits::members_per_group,
                         QStringLiteral("The group has the most members a group may have: %1."), error)
            || !below_limit(groups_of(m_state, added->key), member_limits::groups_per_member,
                            QStringLiteral("That member belongs to the most groups a member may: %1."), error))
            return false;
        changed.member_keys.append(added->key);
    }
    const t_member_fields fields = member_fields(*added);
    if (!commit(lock, {{}, {changed}, {}, {}}, error))
        return false;
    // `member` is overwritten with the stored fields only after the commit, so a failed call
    // leaves the caller's input untouched.
    member = fields;
    return true;
}

// Only the member who registered a library under this key may register it again; unlike the edit
// path, an administrator gets no exception here. The stored record is built field by field, so the
// owner is always the caller.
bool t_account_store::register_library(const QString &session_id, t_library_record &library, t_store_error &error)
{
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    const t_library_record *existing = library.key.isEmpty() ? nullptr : m_state.library_by_key(library.key);
    if (existing && existing->owner_key != caller->key) {
        error.set(store_error::already_exists, QStringLiteral("Another member has registered this library."));
        return false;
    }
    t_library_record result;
    // The key is the existing record's key, or a fresh UUID when none was sent. When a key was
    // sent that matches no library, that key is kept as sent.
    result.key = existing ? existing->key : library.key.isEmpty() ? QUuid::createUuid().toString() : library.key;
    result.owner_key = caller->key;
    result.name = library.name;
    result.description = library.description;
    result.header_filename = library.header_filename;
    result.filename = library.filename;
    // The system flag sticks only when an administrator asks for it; anyone else's request stores
    // false.
    result.is_system = caller->is_admin && library.is_system;
    result.is_public = library.is_public;
    result.is_ood = library.is_ood;
    // `library` is rewritten with the stored record only on success, so the caller learns the key
    // and flags that were actually kept.
    if (!library_fits(m_state, result, existing, error) || !commit(lock, {{}, {}, {result}, {}}, error))
        return false;
    library = result;
    return true;
}

// Returns only the libraries the caller registered, in stored order.
bool t_account_store::user_libraries(const QString &session_id, QList<t_library_record> &libraries,
                                     t_store_error &error) const
{
    std::shared_lock lock(m_mutex);
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    libraries.clear();
    for (const t_library_record &library : m_state.libraries) {
        if (library.owner_key == caller->key)
            libraries.append(library);
    }
    return true;
}

// Needs no session: anyone may read the public listing.
QList<t_library_record> t_account_store::public_libraries() const
{
    std::shared_lock lock(m_mutex);
    QList<t_library_record> libraries;
    for (const t_library_record &library : m_state.libraries) {
        if (library.is_public || library.is_system)
            libraries.append(library);
    }
    return libraries;
}

// The owner or an administrator may edit. The key and owner come from the stored record and are
// never taken from the request.
bool t_account_store::edit_library(const QString &session_id, const t_library_record &library, t_store_error &error)
{
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    const t_library_record *existing =
        changeable(m_state.library_by_key(library.key), *caller, QStringLiteral("library"),
                   QStringLiteral("Only the member who registered the library can change it."), error);
    if (!existing)
        return false;
    t_library_record stored = *existing;
    stored.name = library.name;
    stored.description = library.description;
    stored.header_filename = library.header_filename;
    stored.filename = library.filename;
    stored.is_public = library.is_public;
    stored.is_ood = library.is_ood;
    // A caller who is not an administrator keeps the stored system flag, whatever the request
    // says.
    if (caller->is_admin)
        stored.is_system = library.is_system;
    // Passing `existing` skips the per-owner count, leaving only the public-listing check for a
    // library that becomes listed.
    return library_fits(m_state, stored, existing, error) && commit(lock, {{}, {}, {stored}, {}}, error);
}

bool t_account_store::unregister_library(const QString &session_id, const QString &key, t_store_error &error)
{
    t_change_lock lock(*this);
    if (!lock.begun(error))
        return false;
    const t_member_record *caller = session_member(session_id, error);
    if (!caller)
        return false;
    if (!changeable(m_state.library_by_key(key), *caller, QStringLiteral("library"),
                    QStringLiteral("Only the member who registered the library can remove it."), error))
        return false;
    // The removal goes in as the key alone, in the change's fourth slot.
    return commit(lock, {{}, {}, {}, {key}}, error);
}

} // namespace standin
