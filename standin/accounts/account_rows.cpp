/*
 * Moves the account records between the database and a t_store_state, using run_sql for every
 * statement. load_account_rows reads members, then groups with their member lists, then libraries
 * into a fresh state, and replaces the caller's state only when all three reads succeed. The put_
 * routines upsert one record by its key and leave committing to the caller's transaction; a
 * group's member list is deleted and written again in full. The position columns store the order
 * of the in-memory lists, and the loaders read the rows back in that order.
 */
#include "account_rows.h"

#include "member_limits.h"

#include "standin/storage/standin_database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace standin {
namespace {

// Reads three consecutive columns starting at first: salt, hash, iteration count; load_members
// uses this for the password at 9 and the recovery password at 12.
t_password_hash hash_from(const QSqlQuery &query, int first)
{
    t_password_hash hash;
    hash.salt = query.value(first).toByteArray();
    hash.hash = query.value(first + 1).toByteArray();
    hash.iterations = query.value(first + 2).toInt();
    return hash;
}

// A member's folder as this server names it: lower-case hexadecimal digits (32 at
// registration, fewer in state files of earlier servers). It becomes a path below the data
// folder, so nothing else is taken from the database.
bool is_member_folder_name(const QString &folder)
{
    // 64 digits at most; upper-case hexadecimal, "." and "/" all fail, so a value such as "../x"
    // can never reach a path.
    constexpr qsizetype most_digits = 64;
    return !folder.isEmpty() && folder.size() <= most_digits && std::all_of(folder.cbegin(), folder.cend(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

bool load_members(QSqlDatabase &db, t_store_state &state, QString &error)
{
    QSqlQuery query(db);
    // Every loader reads its result once, from first row to last, so forward-only is enough.
    query.setForwardOnly(true);
    if (!run_sql(query,
                 QStringLiteral("SELECT key, folder, name, first_name, last_name, description, email_address, status, "
                                "is_admin, password_salt, password_hash, password_iterations, recovery_salt, "
                                "recovery_hash, recovery_iterations FROM member ORDER BY registered"),
                 {}, error))
        return false;
    while (query.next()) {
        t_member_record m;
        m.key = query.value(0).toString();
        m.folder = query.value(1).toString();
        m.name = query.value(2).toString();
        m.first_name = query.value(3).toString();
        m.last_name = query.value(4).toString();
        m.description = query.value(5).toString();
        m.email_address = query.value(6).toString();
        m.status = query.value(7).toString();
        m.is_admin = query.value(8).toBool();
        m.password = hash_from(query, 9);
        m.recovery_password = hash_from(query, 12);
        // A single member whose folder fails the check stops the whole load; the members read
        // before it are only in the discarded state.
        if (!is_member_folder_name(m.folder)) {
            error = QStringLiteral("the folder of member \"%1\" is not one this server makes: \"%2\"")
                        .arg(m.name.left(member_limits::name_length), m.folder.left(member_limits::path_length));
            return false;
        }
        state.add_member(std::move(m));
    }
    return true;
}

bool load_groups(QSqlDatabase &db, t_store_state &state, QString &error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run_sql(query, QStringLiteral("SELECT key, name, owner_key FROM member_group ORDER BY position"), {}, error))
        return false;
    // member_keys starts empty and is filled from group_member below.
    while (query.next())
        state.groups.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(), {}});
    // The same query object runs a second statement; the group rows have all been read by then.
    if (!run_sql(query, QStringLiteral("SELECT group_key, member_key FROM group_member ORDER BY position"), {}, error))
        return false;
    while (query.next()) {
        // A group_member row whose group_key names no loaded group is skipped.
        if (t_group_record *group = state.group_by_key(query.value(0).toString()))
            group->member_keys.append(query.value(1).toString());
    }
    return true;
}

bool load_libraries(QSqlDatabase &db, t_store_state &state, QString &error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run_sql(query,
                 QStringLiteral("SELECT key, owner_key, name, description, header_filename, filename, is_system, "
                                "is_public, is_ood FROM library ORDER BY position"),
                 {}, error))
        return false;
    while (query.next()) {
        t_library_record l;
        l.key = query.value(0).toString();
        l.owner_key = query.value(1).toString();
        l.name = query.value(2).toString();
        l.description = query.value(3).toString();
        l.header_filename = query.value(4).toString();
        l.filename = query.value(5).toString();
        l.is_system = query.value(6).toBool();
        l.is_public = query.value(7).toBool();
        l.is_ood = query.value(8).toBool();
        state.put_library(l);
    }
    return true;
}

} // namespace

bool load_account_rows(QSqlDatabase &db, t_store_state &state, QString &error)
{
    // Loaded into a local state so that any failed read leaves the caller's state untouched.
    t_store_state loaded;
    if (!load_members(db, loaded, error) || !load_groups(db, loaded, error) || !load_libraries(db, loaded, error))
        return false;
    state = std::move(loaded);
    return true;
}

bool put_member_row(QSqlDatabase &db, const t_member_record &m, qsizetype position, QString &error)
{
    QSqlQuery query(db);
    // On a key conflict key, folder and registered are not updated, so a member's folder and the
    // order members are loaded in never change after the first insert; folded_name is the
    // case-folded copy of the name.
    return run_sql(
        query,
        QStringLiteral(
            "INSERT INTO member (key, folder, name, folded_name, first_name, last_name, description, email_address, "
            "status, is_admin, registered, password_salt, password_hash, password_iterations, recovery_salt, "
            "recovery_hash, recovery_iterations) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (key) DO UPDATE SET name = excluded.name, folded_name = excluded.folded_name, "
            "first_name = excluded.first_name, last_name = excluded.last_name, description = excluded.description, "
            "email_address = excluded.email_address, status = excluded.status, is_admin = excluded.is_admin, "
            "password_salt = excluded.password_salt, password_hash = excluded.password_hash, "
            "password_iterations = excluded.password_iterations, recovery_salt = excluded.recovery_salt, "
            "recovery_hash = excluded.recovery_hash, recovery_iterations = excluded.recovery_iterations"),
        {m.key, m.folder, m.name, m.name.toCaseFolded(), m.first_name, m.last_name, m.description, m.email_address,
         m.status, m.is_admin, position, m.password.salt, m.password.hash, m.password.iterations,
         m.recovery_password.salt, m.recovery_password.hash, m.recovery_password.iterations},
        error);
}

bool put_group_row(QSqlDatabase &db, const t_group_record &group, qsizetype position, QString &error)
{
    QSqlQuery query(db);
    // An update changes only the name; owner_key and position keep the values of the first insert.
    // The member list is then deleted so it can be written again from scratch.
    if (!run_sql(query,
                 QStringLiteral("INSERT INTO member_group (key, name, owner_key, position) VALUES (?, ?, ?, ?) "
                                "ON CONFLICT (key) DO UPDATE SET name = excluded.name"),
                 {group.key, group.name, group.owner_key, position}, error)
        || !run_sql(query, QStringLiteral("DELETE FROM group_member WHERE group_key = ?"), {group.key}, error))
        return false;
    // Member positions are list indexes 0 to n-1, so the loaded order is that of member_keys; a
    // failure partway through leaves the partial list for the caller's transaction to undo.
    for (qsizetype i = 0; i < group.member_keys.size(); ++i) {
        if (!run_sql(query,
                     QStringLiteral("INSERT INTO group_member (group_key, member_key, position) VALUES (?, ?, ?)"),
                     {group.key, group.member_keys.at(i), i}, error))
            return false;
    }
    return true;
}

bool put_library_row(QSqlDatabase &db, const t_library_record &l, qsizetype position, QString &error)
{
    QSqlQuery query(db);
    // An update leaves owner_key and position as they were first inserted.
    return run_sql(query,
                   QStringLiteral("INSERT INTO library (key, owner_key, name, description, header_filename, filename, "
                                  "is_system, is_public, is_ood, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                  "ON CONFLICT (key) DO UPDATE SET name = excluded.name, "
                                  "description = excluded.description, header_filename = excluded.header_filename, "
                                  "filename = excluded.filename, is_system = excluded.is_system, "
                                  "is_public = excluded.is_public, is_ood = excluded.is_ood"),
                   {l.key, l.owner_key, l.name, l.description, l.header_filename, l.filename, l.is_system, l.is_public,
                    l.is_ood, position},
                   error);
}

// Each record's position is its index in its list; members are written first, then groups, then
// libraries, and the first failure stops the rest.
bool put_state_rows(QSqlDatabase &db, const t_store_state &state, QString &error)
{
    for (qsizetype i = 0; i < state.members.size(); ++i) {
        if (!put_member_row(db, state.members.at(i), i, error))
            return false;
    }
    for (qsizetype i = 0; i < state.groups.size(); ++i) {
        if (!put_group_row(db, state.groups.at(i), i, error))
            return false;
    }
    for (qsizetype i = 0; i < state.libraries.size(); ++i) {
        if (!put_library_row(db, state.libraries.at(i), i, error))
            return false;
    }
    return true;
}

bool delete_library_row(QSqlDatabase &db, const QString &key, QString &error)
{
    QSqlQuery query(db);
    // A key that no row has removes nothing.
    return run_sql(query, QStringLiteral("DELETE FROM library WHERE key = ?"), {key}, error);
}

bool has_no_members(QSqlDatabase &db, bool &empty, QString &error)
{
    QSqlQuery query(db);
    if (!run_sql(query, QStringLiteral("SELECT COUNT(*) FROM member"), {}, error) || !query.next())
        return false;
    // Only a count of exactly zero sets empty to true.
    empty = query.value(0).toLongLong() == 0;
    return true;
}

} // namespace standin
