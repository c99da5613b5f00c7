/*
 * Reads and changes one member's row of member_folder_count through run_sql, inside whatever
 * transaction the caller holds. add remembers the disk paths it counted so that remove_made can
 * take them off the disk when the change is dropped.
 */
#include "folder_count.h"

#include "standin/storage/standin_database.h"

#include <QDir>
#include <QSqlQuery>

namespace standin {

bool t_folder_count::read(qsizetype &count)
{
    QSqlQuery query(m_db);
    if (!run_sql(query, QStringLiteral("SELECT folders FROM member_folder_count WHERE member_key = ?"), {m_member_key},
                 m_failure))
        return false;
    // No row reads as a count of 0.
    count = query.next() ? query.value(0).toLongLong() : 0;
    return true;
}

bool t_folder_count::add(const QStringList &made)
{
    QSqlQuery query(m_db);
    // An upsert: the first add inserts the row, and later adds sum into it. For example, 5 held
    // plus 3 made gives 8.
    if (!run_sql(query,
                 QStringLiteral("INSERT INTO member_folder_count (member_key, folders) VALUES (?, ?) "
                                "ON CONFLICT (member_key) DO UPDATE SET folders = folders + excluded.folders"),
                 {m_member_key, qint64(made.size())}, m_failure))
        return false;
    // Paths are remembered only once the count is written, so remove_made never removes folders
    // that were not counted.
    m_made.append(made);
    return true;
}

void t_folder_count::remove_made() const
{
    // Walks the list backwards because each path lies below the one before it; rmdir only removes
    // empty folders, so deepest must go first.
    for (auto folder = m_made.crbegin(); folder != m_made.crend(); ++folder)
        QDir().rmdir(*folder);
}

bool set_folder_count(QSqlDatabase &db, const QString &member_key, qsizetype count, QString &error)
{
    QSqlQuery query(db);
    return run_sql(query, QStringLiteral("INSERT OR REPLACE INTO member_folder_count (member_key, folders) VALUES (?, ?)"),
                   {member_key, qint64(count)}, error);
}

} // namespace standin
