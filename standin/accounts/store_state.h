#pragma once

#include "password_hash.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace standin {

struct t_member_record
{
    QString key;            // GUID with braces
    QString folder;         // name of the member's folder on disk: hexadecimal digits only
    QString name;
    QString first_name;
    QString last_name;
    QString description;
    QString email_address;
    QString status;
    bool is_admin = false;
    t_password_hash password;
    // A password sent by a recovery: it works alongside the old one until it is first used.
    t_password_hash recovery_password;
};

struct t_group_record
{
    QString key;
    QString name;
    QString owner_key;
    QStringList member_keys;
};

struct t_library_record
{
    QString key;
    QString owner_key;
    QString name;
    QString description;
    QString header_filename;
    QString filename;
    bool is_system = false;
    bool is_public = false;
    bool is_ood = false;
};

// Everything about members, groups and libraries that survives a restart; the members'
// files live in their folders beside it. Members are found by key and by name, libraries by
// key, through an index: add members with add_member() only (they are never removed), add or
// replace libraries with put_library() and remove them with remove_library() only.
struct t_store_state
{
    QList<t_member_record> members;
    QList<t_group_record> groups;
    QList<t_library_record> libraries;

    t_member_record *member_by_key(const QString &key);
    const t_member_record *member_by_key(const QString &key) const;
    // Member names are unique regardless of letter case.
    t_member_record *member_by_name(const QString &name);
    const t_member_record *member_by_name(const QString &name) const;
    t_group_record *group_by_key(const QString &key);
    t_library_record *library_by_key(const QString &key);
    qsizetype group_position(const QString &key) const;
    qsizetype library_position(const QString &key) const;

    void add_member(t_member_record member);
    void put_library(const t_library_record &library);
    void remove_library(const QString &key);

private:
    QHash<QString, qsizetype> m_member_by_key;
    QHash<QString, qsizetype> m_member_by_name; // by the case-folded name
    QHash<QString, qsizetype> m_library_by_key;
};

QByteArray state_to_json(const t_store_state &state);
// False with the reason for a file that is not a state file, or whose members, groups or
// libraries cannot all be taken (the first such one named with its fault); unknown fields are
// ignored. What is taken is held to the limits the service holds members to (texts, counts,
// no duplicate keys) and to what the server itself makes: member folders, and password
// hashes of its sizes with from 1 to `most_iterations` iterations.
bool state_from_json(const QByteArray &bytes, int most_iterations, t_store_state &state, QString &error);

} // namespace standin
