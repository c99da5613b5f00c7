/*
 * Holds the account store's members, groups and libraries with lookup indexes, and writes and
 * reads them as one JSON document. state_from_json checks the format name and version, then takes
 * members, groups and libraries in that order, each checked against what has already been
 * accepted. The first fault refuses the whole file with an error naming the entry, and leaves the
 * caller's state untouched. Members come first because the group and library checks look up owners
 * and members in the partly built result. Members are found through key and case-folded name
 * hashes, libraries through a key-to-position hash kept in step by put_library and remove_library,
 * and groups by a linear search.
 */
#include "store_state.h"

#include "account_store.h"
#include "member_input.h"
#include "member_limits.h"
#include "text_length.h"

#include "tables/utility_routines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace standin {
namespace {

// A file is accepted only when its "format" equals this text.
const QString format_name = QStringLiteral("nuvel-standin-accounts");
// Files of a greater version are refused; a lower or missing version, which toInt reads as 0, is
// read as this one.
constexpr int format_version = 1;
// Member folders are named by 16 random bytes in hexadecimal; an earlier server made no
// longer ones.
constexpr qsizetype longest_folder_name = 64;

QJsonObject hash_to_json(const t_password_hash &hash)
{
    // Salt and digest are written as base64 text, which hash_from_json decodes strictly on
    // reading.
    return {{QStringLiteral("salt"), QString::fromLatin1(hash.salt.toBase64())},
            {QStringLiteral("hash"), QString::fromLatin1(hash.hash.toBase64())},
            {QStringLiteral("iterations"), hash.iterations}};
}

QString text(const QJsonObject &object, const char *name)
{
    // A missing or non-string value gives an empty string, which the checks below treat as absent
    // where that matters.
    return object.value(QLatin1String(name)).toString();
}

bool flag(const QJsonObject &object, const char *name)
{
    // A missing or non-boolean value reads as false.
    return object.value(QLatin1String(name)).toBool();
}

// Only lowercase digits are taken: "0a9f" passes, while "0A9F" and the empty string fail.
bool is_hex_name(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// A member, group or library of the file as a fault names it: its place in its list and its
// name, cut short.
QString entry_name(const char *kind, qsizetype index, const QString &name)
{
    // Positions are counted from 1, so index 0 of the members gives "member 1".
    const QString entry = QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(index + 1);
    if (name.isEmpty())
        return entry;
    // A name over member_limits::name_length characters is cut to that length with "..." after it;
    // a short name "bob" gives member 2 ("bob").
    const bool cut = !has_at_most_characters(name, member_limits::name_length);
    return QStringLiteral("%1 (\"%2%3\")").arg(entry, name.left(member_limits::name_length),
                                               cut ? QStringLiteral("...") : QString());
}

// A password hash of the file, `what` the member's password it is ("password").
bool hash_from_json(const QJsonValue &value, const QString &what, int most_iterations, t_password_hash &hash,
                    QString &fault)
{
    const QJsonObject object = value.toObject();
    const auto decoded = [&](const char *field, QByteArray &bytes) {
        // AbortOnBase64DecodingErrors makes any character outside base64 a failure instead of
        // being skipped.
        const auto result = QByteArray::fromBase64Encoding(text(object, field).toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        bytes = result.decoded;
        return result.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
    };
    QString reason;
    // A missing count reads as 0 and is left to is_well_formed, which judges it with
    // most_iterations.
    hash.iterations = object.value(QStringLiteral("iterations")).toInt();
    if (!decoded("salt", hash.salt))
        reason = QStringLiteral("its salt is not base64");
    else if (!decoded("hash", hash.hash))
        reason = QStringLiteral("its digest is not base64");
    else if (hash.is_well_formed(most_iterations, reason))
        return true;
    // Begins in lower case, so refuse joins it to the entry with a space: member 1 ("ann") has a
    // password hash this server would not make: followed by the reason.
    fault = QStringLiteral("has a %1 hash this server would not make: %2").arg(what, reason);
    return false;
}

// The member's own fields, held to what the service takes from a member and to what the
// server itself makes (folder, key and password hashes).
bool member_fits(const QJsonObject &object, t_member_record &m, int most_iterations, QString &fault)
{
    const QJsonValue recovery = object.value(QStringLiteral("recovery_password"));
    // The password must be a JSON object; the recovery password may be absent, but if present it
    // must hash-check too. The check_ helpers write their own fault, so those branches return at
    // once without overwriting it.
    if (m.key.isEmpty() || m.name.isEmpty() || !object.value(QStringLiteral("password")).isObject())
        fault = QStringLiteral("lacks its key, name or password");
    // The folder name becomes a path on disk: only what this server itself makes is taken.
    else if (!is_hex_name(m.folder) || m.folder.size() > longest_folder_name)
        fault = QStringLiteral("has a folder name that is not this server's (hexadecimal digits, at most %1)")
                    .arg(longest_folder_name);
    else if (!check_text(m.key, member_limits::key_length, QStringLiteral("The key"), fault)
             || !check_user_name(m.name, fault) || !check_member_details(member_fields(m), fault)
             || !check_text(m.status, member_limits::name_length, QStringLiteral("The status"), fault))
        return false;
    else if (!is_valid_username(m.name))
        fault = QStringLiteral("Username not valid");
    else
        return hash_from_json(object.value(QStringLiteral("password")), QStringLiteral("password"), most_iterations,
                              m.password, fault)
               && (recovery.isUndefined()
                   || hash_from_json(recovery, QStringLiteral("recovery password"), most_iterations,
                                     m.recovery_password, fault));
    // Reached when a branch above has set fault. The check_ helpers' faults begin with a capital
    // letter, which refuse joins with ": " instead of a space.
    return false;
}

bool member_is_new(const t_store_state &state, const QSet<QString> &folders, const t_member_record &m,
                   QString &fault)
{
    // Checked only against members already accepted, so of two duplicates the later one is named.
    // Names match regardless of letter case through member_by_name.
    if (state.member_by_key(m.key))
        fault = QStringLiteral("repeats the key of an earlier member");
    else if (state.member_by_name(m.name))
        fault = QStringLiteral("repeats the name of an earlier member");
    else if (folders.contains(m.folder))
        fault = QStringLiteral("repeats the folder of an earlier member");
    else
        return true;
    return false;
}

// What the groups and libraries taken so far hold that a later one may not repeat: keys, and
// the names of each owner's groups regardless of letter case.
struct t_taken
{
    // Keys of groups taken so far; a group enters only when it fits.
    QSet<QString> group_keys;
    // Pairs of owner key and case-folded name: two owners may each have "Team", but one owner
    // cannot have both "Team" and "team".
    QSet<std::pair<QString, QString>> group_names;
    // Library keys taken so far, so a later library with the same key is refused.
    QSet<QString> library_keys;
};

// A group as the service would have let its owner make it, the owner among its members (the
// service makes a group with its owner as its first member); duplicates are refused, not merged.
bool group_fits(const t_store_state &state, t_taken &taken, const t_group_record &g, QString &fault)
{
    const QSet<QString> members(g.member_keys.cbegin(), g.member_keys.cend());
    // Counts the owner as a member when not listed. For member_keys [a, b] and owner c this gives
    // 3; with owner a it gives 2. Duplicates are still counted here, before the duplicate check
    // below.
    const qsizetype with_owner = g.member_keys.size() + (members.contains(g.owner_key) ? 0 : 1);
    const std::pair<QString, QString> owner_name{g.owner_key, g.name.toCaseFolded()};
    // A name of only spaces counts as missing.
    if (g.key.isEmpty() || g.name.trimmed().isEmpty())
        fault = QStringLiteral("lacks its key or name");
    else if (!check_text(g.key, member_limits::key_length, QStringLiteral("The key"), fault)
             || !check_group_name(g.name, fault))
        return false;
    else if (!state.member_by_key(g.owner_key))
        fault = QStringLiteral("has an owner who is not a member of the file");
    else if (with_owner > member_limits::members_per_group)
        fault = QStringLiteral("has %1 members with its owner, more than a group may have (%2)")
                    .arg(with_owner)
                    .arg(member_limits::members_per_group);
    else if (members.size() < g.member_keys.size())
        fault = QStringLiteral("lists a member twice");
    else if (std::any_of(g.member_keys.cbegin(), g.member_keys.cend(),
                         [&](const QString &key) { return !state.member_by_key(key); }))
        fault = QStringLiteral("lists a member who is not a member of the file");
    else if (taken.group_keys.contains(g.key))
        fault = QStringLiteral("repeats the key of an earlier group");
    else if (taken.group_names.contains(owner_name))
        fault = QStringLiteral("repeats the name of another group of its owner");
    else {
        // Recorded only when every check passed, so a refused group blocks nothing.
        taken.group_keys.insert(g.key);
        taken.group_names.insert(owner_name);
        return true;
    }
    return false;
}

bool library_fits(const t_store_state &state, t_taken &taken, const t_library_record &l, QString &fault)
{
    // check_library_texts sets its own fault, which is why that branch returns without setting
    // one.
    if (l.key.isEmpty())
        fault = QStringLiteral("lacks its key");
    else if (!check_library_texts(l, fault))
        return false;
    else if (!state.member_by_key(l.owner_key))
        fault = QStringLiteral("has an owner who is not a member of the file");
    else if (taken.library_keys.contains(l.key))
        fault = QStringLiteral("repeats the key of an earlier library");
    else {
        taken.library_keys.insert(l.key);
        return true;
    }
    return false;
}

// The counts the service holds every member to: groups owned or belonged to, libraries
// registered, and the libraries listed to everyone.
bool counts_fit(const t_store_state &state, QString &error)
{
    // For each member key, the number of groups owned or belonged to. The owner is added to a set,
    // so an owner who is also listed as a member counts once per group.
    QHash<QString, qsizetype> groups;
    for (const t_group_record &group : state.groups) {
        QSet<QString> in(group.member_keys.cbegin(), group.member_keys.cend());
        in.insert(group.owner_key);
        for (const QString &key : std::as_const(in))
            ++groups[key];
    }
    QHash<QString, qsizetype> libraries;
    qsizetype listed = 0;
    for (const t_library_record &library : state.libraries) {
        ++libraries[library.owner_key];
        // A library that is both public and system counts once.
        listed += library.is_public || library.is_system ? 1 : 0;
    }
    // Members are checked in file order and only the first over a limit is named; the group limit
    // is checked before the library limit.
    for (qsizetype i = 0; i < state.members.size(); ++i) {
        const t_member_record &m = state.members.at(i);
        QString fault;
        if (groups.value(m.key) > member_limits::groups_per_member)
            fault = QStringLiteral("owns or belongs to %1 groups, more than a member may (%2)")
                        .arg(groups.value(m.key))
                        .arg(member_limits::groups_per_member);
        else if (libraries.value(m.key) > member_limits::libraries_per_member)
            fault = QStringLiteral("has registered %1 libraries, more than a member may (%2)")
                        .arg(libraries.value(m.key))
                        .arg(member_limits::libraries_per_member);
        if (!fault.isEmpty()) {
            error = entry_name("member", i, m.name) + QLatin1Char(' ') + fault;
            return false;
        }
    }
    // The listed total is for the whole file, not per member.
    if (listed <= member_limits::listed_libraries)
        return true;
    error = QStringLiteral("it lists %1 public libraries, more than the server lists (%2)")
                .arg(listed)
                .arg(member_limits::listed_libraries);
    return false;
}

// Returns a pointer into the list, which lasts only until the list changes.
template<class T, class Pred>
T *find_in(QList<T> &list, Pred pred)
{
    for (T &item : list) {
        if (pred(item))
            return &item;
    }
    return nullptr;
}

} // namespace

void t_store_state::add_member(t_member_record member)
{
    // The indexes hold positions in members, so they stay right only while members grow through
    // this method and none are removed or reordered.
    m_member_by_key.insert(member.key, members.size());
    // Case-folded, so member_by_name finds "Ann" when asked for "ann".
    m_member_by_name.insert(member.name.toCaseFolded(), members.size());
    members.append(std::move(member));
}

t_member_record *t_store_state::member_by_key(const QString &key)
{
    const auto it = m_member_by_key.constFind(key);
    return it == m_member_by_key.cend() ? nullptr : &members[it.value()];
}

const t_member_record *t_store_state::member_by_key(const QString &key) const
{
    // The const overload reuses the non-const one; the lookup itself changes nothing.
    return const_cast<t_store_state *>(this)->member_by_key(key);
}

t_member_record *t_store_state::member_by_name(const QString &name)
{
    const auto it = m_member_by_name.constFind(name.toCaseFolded());
    return it == m_member_by_name.cend() ? nullptr : &members[it.value()];
}

const t_member_record *t_store_state::member_by_name(const QString &name) const
{
    return const_cast<t_store_state *>(this)->member_by_name(name);
}

t_group_record *t_store_state::group_by_key(const QString &key)
{
    // A linear search; groups has no index.
    return find_in(groups, [&](const t_group_record &g) { return g.key == key; });
}

t_library_record *t_store_state::library_by_key(const QString &key)
{
    const qsizetype position = library_position(key);
    return position < 0 ? nullptr : &libraries[position];
}

void t_store_state::put_library(const t_library_record &library)
{
    // Replacing a library keeps its position, so the index needs no change.
    if (t_library_record *existing = library_by_key(library.key)) {
        *existing = library;
        return;
    }
    m_library_by_key.insert(library.key, libraries.size());
    libraries.append(library);
}

void t_store_state::remove_library(const QString &key)
{
    const qsizetype position = library_position(key);
    if (position < 0)
        return;
    libraries.removeAt(position);
    m_library_by_key.remove(key);
    // Later libraries move down one place, so their positions are rewritten: removing B from [A,
    // B, C] leaves C at 1.
    for (qsizetype i = position; i < libraries.size(); ++i)
        m_library_by_key[libraries.at(i).key] = i;
}

qsizetype t_store_state::group_position(const QString &key) const
{
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups.at(i).key == key)
            return i;
    }
    return -1;
}

qsizetype t_store_state::library_position(const QString &key) const
{
    // Gives -1 for an unknown key.
    return m_library_by_key.value(key, -1);
}

QByteArray state_to_json(const t_store_state &state)
{
    QJsonArray members;
    for (const t_member_record &m : state.members) {
        QJsonObject object{{QStringLiteral("key"), m.key},
                           {QStringLiteral("folder"), m.folder},
                           {QStringLiteral("name"), m.name},
                           {QStringLiteral("first_name"), m.first_name},
                           {QStringLiteral("last_name"), m.last_name},
                           {QStringLiteral("description"), m.description},
                           {QStringLiteral("email_address"), m.email_address},
                           {QStringLiteral("status"), m.status},
                           {QStringLiteral("is_admin"), m.is_admin},
                           {QStringLiteral("password"), hash_to_json(m.password)}};
        // Written only when set; on reading, its absence leaves the recovery password empty.
        if (!m.recovery_password.is_empty())
            object.insert(QStringLiteral("recovery_password"), hash_to_json(m.recovery_password));
        members.append(object);
    }
    QJsonArray groups;
    for (const t_group_record &g : state.groups) {
        groups.append(QJsonObject{{QStringLiteral("key"), g.key},
                                  {QStringLiteral("name"), g.name},
                                  {QStringLiteral("owner_key"), g.owner_key},
                                  {QStringLiteral("member_keys"), QJsonArray::fromStringList(g.member_keys)}});
    }
    QJsonArray libraries;
    for (const t_library_record &l : state.libraries) {
        libraries.append(QJsonObject{{QStringLiteral("key"), l.key},
                                     {QStringLiteral("owner_key"), l.owner_key},
                                     {QStringLiteral("name"), l.name},
                                     {QStringLiteral("description"), l.description},
                                     {QStringLiteral("header_filename"), l.header_filename},
                                     {QStringLiteral("filename"), l.filename},
                                     {QStringLiteral("is_system"), l.is_system},
                                     {QStringLiteral("is_public"), l.is_public},
                                     {QStringLiteral("is_ood"), l.is_ood}});
    }
    const QJsonObject root{{QStringLiteral("format"), format_name},
                           {QStringLiteral("version"), format_version},
                           {QStringLiteral("members"), members},
                           {QStringLiteral("groups"), groups},
                           {QStringLiteral("libraries"), libraries}};
    // Indented output, so the file is easy to read and edit.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool state_from_json(const QByteArray &bytes, int most_iterations, t_store_state &state, QString &error)
{
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
    // On a parse failure the document's object is empty, so the format check below refuses it as
    // well.
    const QJsonObject root = document.object();
    if (parse_error.error != QJsonParseError::NoError || root.value(QStringLiteral("format")).toString() != format_name) {
        error = QStringLiteral("not an account store file (%1)").arg(parse_error.errorString());
        return false;
    }
    // Only versions newer than this server's are refused.
    if (root.value(QStringLiteral("version")).toInt() > format_version) {
        error = QStringLiteral("the account store was written by a newer server");
        return false;
    }
    const QJsonValue members = root.value(QStringLiteral("members"));
    if (!members.isArray()) {
        error = QStringLiteral("it holds no list of members (\"members\")");
        return false;
    }
    // The groups and libraries lists may be absent, in which case each reads as empty, but when
    // present they must be arrays.
    for (const char *list : {"groups", "libraries"}) {
        const QJsonValue value = root.value(QLatin1String(list));
        if (!value.isUndefined() && !value.isArray()) {
            error = QStringLiteral("its \"%1\" is not a list").arg(QLatin1String(list));
            return false;
        }
    }
    // Built apart and moved into state only at the end, so a refused file leaves the caller's
    // state unchanged.
    t_store_state result;
    QString fault;
    const auto refuse = [&](const QString &entry) {
        // A reason the service gives a member is a sentence of its own.
        const bool sentence = !fault.isEmpty() && fault.front().isUpper();
        // Gives, for example, "member 2 (\"bob\") repeats the name of an earlier member", but
        // "member 2 (\"bob\"): Username not valid".
        error = entry + (sentence ? QStringLiteral(": ") : QStringLiteral(" ")) + fault;
        return false;
    };
    QSet<QString> folders;
    t_taken taken;
    const QJsonArray member_list = members.toArray();
    for (qsizetype i = 0; i < member_list.size(); ++i) {
        // An entry that is not an object reads as an empty one, so it is refused for lacking its
        // key, name or password.
        const QJsonObject o = member_list.at(i).toObject();
        t_member_record m;
        m.key = text(o, "key");
        m.folder = text(o, "folder");
        m.name = text(o, "name");
        m.first_name = text(o, "first_name");
        m.last_name = text(o, "last_name");
        m.description = text(o, "description");
        m.email_address = text(o, "email_address");
        m.status = text(o, "status");
        m.is_admin = flag(o, "is_admin");
        if (!member_fits(o, m, most_iterations, fault) || !member_is_new(result, folders, m, fault))
            return refuse(entry_name("member", i, m.name));
        // The folder is recorded only after the member is accepted, so the folders of refused
        // members block nothing, since the whole file is refused anyway.
        folders.insert(m.folder);
        result.add_member(m);
    }
    const QJsonArray group_list = root.value(QStringLiteral("groups")).toArray();
    for (qsizetype i = 0; i < group_list.size(); ++i) {
        const QJsonObject o = group_list.at(i).toObject();
        t_group_record g;
        g.key = text(o, "key");
        g.name = text(o, "name");
        g.owner_key = text(o, "owner_key");
        // Entries that are not strings become empty keys, which then fail the membership check.
        for (const QJsonValue member : o.value(QStringLiteral("member_keys")).toArray())
            g.member_keys.append(member.toString());
        if (!group_fits(result, taken, g, fault))
            return refuse(entry_name("group", i, g.name));
        // Done after the checks, so each stored group lists its owner; an owner who was not listed
        // is put first.
        if (!g.member_keys.contains(g.owner_key))
            g.member_keys.prepend(g.owner_key);
        result.groups.append(g);
    }
    const QJsonArray library_list = root.value(QStringLiteral("libraries")).toArray();
    for (qsizetype i = 0; i < library_list.size(); ++i) {
        const QJsonObject o = library_list.at(i).toObject();
        t_library_record l;
        l.key = text(o, "key");
        l.owner_key = text(o, "owner_key");
        l.name = text(o, "name");
        l.description = text(o, "description");
        l.header_filename = text(o, "header_filename");
        l.filename = text(o, "filename");
        l.is_system = flag(o, "is_system");
        l.is_public = flag(o, "is_public");
        l.is_ood = flag(o, "is_ood");
        if (!library_fits(result, taken, l, fault))
            return refuse(entry_name("library", i, l.name));
        // Duplicate keys were refused above, so put_library always appends here.
        result.put_library(l);
    }
    // Run only after every list is read, because each member's group count needs all the groups.
    if (!counts_fit(result, error))
        return false;
    state = std::move(result);
    return true;
}

} // namespace standin
