#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace standin {

// How many folders each member has (at any depth, the server's own build folders left out),
// kept in the server's database beside the members, so that making a folder looks up one
// number instead of walking the member's whole tree. The account store keeps the count with
// every road that makes a folder, in the transaction of that change; folders are counted on
// disk once, when a database first gets the count and when a member is taken over from an
// earlier server's file. A member without a count has no folder yet.
//
// One member's count in the caller's write transaction.
class t_folder_count
{
public:
    t_folder_count(QSqlDatabase &db, QString member_key) : m_db(db), m_member_key(std::move(member_key)) {}

    // How many folders the member has; false when the database cannot tell (failure() says why).
    bool read(qsizetype &count);
    // Adds the folders made at those places on disk (each below the one before it).
    bool add(const QStringList &made);
    // Why the last read or add failed; empty when none did.
    const QString &failure() const { return m_failure; }
    // Removes the folders added, deepest first, for a change that is not committed.
    void remove_made() const;

private:
    QSqlDatabase &m_db;
    QString m_member_key;
    QStringList m_made;
    QString m_failure;
};

// Puts the member's count, in place of what the database held, in the caller's transaction.
bool set_folder_count(QSqlDatabase &db, const QString &member_key, qsizetype count, QString &error);

} // namespace standin
