/*
 * Keeps, in the project and project_source tables, the places that each member's project documents
 * list as sources, and answers the questions a move asks. index_project rewrites a project's rows
 * only when its key or the SHA-256 digest of its listed sources has changed.
 * index_projects_on_disk fills the tables from every readable document below a member's folder.
 * Before a move, first_lost_source finds a source the move would take from its project. When the
 * move is made, move_in_index rewrites paths and places. drop_projects removes the projects a
 * caller gives up. Each subtree is chosen with one text range built by at_or_below.
 */
#include "project_index.h"

#include "text_length.h"

#include "standin/storage/standin_database.h"
#include "standin/common/wire_values.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace standin {
namespace {

// "column is the path or below it", with the path's four values. The path and every path
// below "a\b" sort from "a\b" up to, not including, "a\b]" ("]" follows "\"): one range of
// the column's index, in which only the path itself and what sorts from "a\b\" on are kept.
QString at_or_below(const char *column)
{
    // The column is named four times, and the four placeholders take at_or_below_values in that
    // order.
    return QStringLiteral("(%1 >= ? AND %1 < ? AND (%1 = ? OR %1 >= ?))").arg(QLatin1String(column));
}

QVariantList at_or_below_values(const t_member_path &path)
{
    const QString text = path.text();
    // For "a\b" the values are "a\b", "a\b]", "a\b" and "a\b\". So "a\b\c" is kept. "a\b.txt" lies
    // inside the range but sorts below "a\b\", so it is left out. "a\bc" sorts after "a\b]".
    return {text, text + QLatin1Char(']'), text, text + QLatin1Char('\\')};
}

QString passed_over_clause(const QList<qint64> &ids)
{
    QStringList numbers;
    for (const qint64 id : ids)
        numbers.append(QString::number(id));
    // The integer ids are written into the SQL text as numbers. An empty list adds no clause, so
    // no project is passed over.
    return ids.isEmpty() ? QString() : QStringLiteral(" AND p.id NOT IN (%1)").arg(numbers.join(QLatin1Char(',')));
}

bool climbs_out(const QString &name)
{
    // One leading backslash is allowed. For example, "..\x" and "\..\x" both climb, while "..x"
    // does not.
    const QStringView inner = name.startsWith(QLatin1Char('\\')) ? QStringView(name).mid(1) : QStringView(name);
    return inner == QLatin1String("..") || inner.startsWith(QLatin1String("..\\"));
}

QByteArray digest_of(const QList<t_listed_source> &sources)
{
    // A zero byte follows each name and each place, so "ab" with "c" and "a" with "bc" give
    // different digests. The order of the sources also changes the digest.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const t_listed_source &source : sources) {
        hash.addData(source.name.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(source.place.text().toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result();
}

bool path_from(const QVariant &value, t_member_path &path)
{
    QString ignored;
    return t_member_path::parse(value.toString(), path, ignored);
}

// The key and digest the index holds for the project at `path`; none when it holds none.
bool indexed_entry(QSqlDatabase &db, const QString &member_key, const t_member_path &path,
                   std::optional<std::pair<QString, QByteArray>> &entry, QString &error)
{
    QSqlQuery query(db);
    if (!run_sql(query, QStringLiteral("SELECT project_key, digest FROM project WHERE member_key = ? AND path = ?"),
                 {member_key, path.text()}, error))
        return false;
    entry.reset();
    if (query.next())
        entry.emplace(query.value(0).toString(), query.value(1).toByteArray());
    return true;
}

// Where a place is once the entry at `from` (it or a folder above it) has moved to `to`.
t_member_path moved_place(const t_member_path &place, const t_member_path &from, const t_member_path &to)
{
    // For example, place "a\b\c" moved from "a" to "x\y" becomes "x\y\b\c". A place that is not
    // under from is returned unchanged.
    if (!place.starts_with(from))
        return place;
    t_member_path result = to;
    for (qsizetype i = from.parts().size(); i < place.parts().size(); ++i)
        result = result.child(place.parts().at(i));
    return result;
}

} // namespace

QList<t_listed_source> listed_sources(const t_member_path &project, const t_project_document &document)
{
    QList<t_listed_source> sources;
    QSet<QString> names; // a name listed again adds nothing
    for (const t_wire_node &source : document.sources.children) {
        t_listed_source listed;
        listed.name = text_field(&source, "name");
        QString ignored;
        // The name of a deleted entry is not recorded, so a later entry with the same name that is
        // not deleted is still listed.
        if (bool_field(&source, "is_deleted") || names.contains(listed.name)
            || !t_member_path::resolve_relative(project, listed.name, listed.place, ignored))
            continue;
        names.insert(listed.name);
        listed.climbs = climbs_out(listed.name);
        sources.append(std::move(listed));
    }
    return sources;
}

bool index_project(QSqlDatabase &db, const QString &member_key, const t_member_path &path,
                   const t_project_document &document, QString &error)
{
    const QList<t_listed_source> sources = listed_sources(path, document);
    const QByteArray digest = digest_of(sources);
    std::optional<std::pair<QString, QByteArray>> entry;
    if (!indexed_entry(db, member_key, path, entry, error))
        return false;
    // An unchanged key and digest mean the stored rows already match the document, so an unchanged
    // project costs one select and no writes.
    if (entry && entry->first == document.key() && entry->second == digest)
        return true;
    QSqlQuery query(db);
    // Deleting before inserting keeps one project row per member and path.
    if (!run_sql(query, QStringLiteral("DELETE FROM project WHERE member_key = ? AND path = ?"),
                 {member_key, path.text()}, error)
        || !run_sql(query,
                    QStringLiteral("INSERT INTO project (member_key, path, project_key, digest) VALUES (?, ?, ?, ?)"),
                    {member_key, path.text(), document.key(), digest}, error))
        return false;
    // lastInsertId is read from the query that ran the INSERT, which is why the delete and the
    // insert share one QSqlQuery and the insert runs last.
    const QVariant project_id = query.lastInsertId();
    QSqlQuery insert(db);
    // One statement is prepared once, then bound and run for each source. The first failing source
    // stops the loop and returns its error.
    if (!insert.prepare(QStringLiteral("INSERT INTO project_source (project_id, member_key, name, place, climbs) "
                                       "VALUES (?, ?, ?, ?, ?)"))) {
        error = insert.lastError().text();
        return false;
    }
    for (const t_listed_source &source : sources) {
        insert.bindValue(0, project_id);
        insert.bindValue(1, member_key);
        // A name that does not climb out is the place below the project's folder: not kept twice.
        insert.bindValue(2, source.climbs ? source.name : QString(QLatin1String("")));
        insert.bindValue(3, source.place.text());
        insert.bindValue(4, source.climbs);
        if (!insert.exec()) {
            error = insert.lastError().text();
            return false;
        }
    }
    return true;
}

bool index_projects_on_disk(QSqlDatabase &db, const QString &member_key, const t_member_files &files,
                            QString &error)
{
    // The absolute form gives a fixed prefix length, which is used below to cut each found file
    // down to its part below the top.
    const QString top = QFileInfo(files.top()).absoluteFilePath();
    QDirIterator it(top, {QStringLiteral("*.project")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The +1 drops the separator after the top, so "/m/top/a/x.project" becomes "a/x.project".
        const QString relative = it.next().mid(top.size() + 1);
        t_member_path path;
        QByteArray bytes;
        t_project_document document;
        QString ignored;
        // What this server cannot read is no project of its own.
        if (relative.contains(QLatin1Char('\\'))
            || !t_member_path::parse(QString(relative).replace(QLatin1Char('/'), QLatin1Char('\\')), path, ignored)
            || !files.read(path, bytes, ignored) || !read_project_document(bytes, document, ignored))
            continue;
        // Unlike an unreadable file, a failing database write stops the walk and returns false.
        if (!index_project(db, member_key, path, document, error))
            return false;
    }
    return true;
}

bool is_indexed_project(QSqlDatabase &db, const QString &member_key, const t_member_path &path, bool &indexed,
                        QString &error)
{
    std::optional<std::pair<QString, QByteArray>> entry;
    if (!indexed_entry(db, member_key, path, entry, error))
        return false;
    indexed = entry.has_value();
    return true;
}

bool is_indexed_as(QSqlDatabase &db, const QString &member_key, const t_member_path &path,
                   const t_project_document &document, bool &current, QString &error)
{
    std::optional<std::pair<QString, QByteArray>> entry;
    if (!indexed_entry(db, member_key, path, entry, error))
        return false;
    // The digest is computed again from the given document, so a document whose listed sources
    // have changed does not count as current.
    current = entry && entry->first == document.key() && entry->second == digest_of(listed_sources(path, document));
    return true;
}

bool is_key_taken(QSqlDatabase &db, const QString &key, const QString &member_key, const t_member_path &path,
                  bool &taken, QString &error)
{
    QSqlQuery query(db);
    if (!run_sql(query,
                 QStringLiteral("SELECT 1 FROM project WHERE project_key = ? AND NOT (member_key = ? AND path = ?) "
                                "LIMIT 1"),
                 {key, member_key, path.text()}, error))
        return false;
    taken = query.next();
    return true;
}

bool project_with_key(QSqlDatabase &db, const QString &member_key, const QString &key,
                      std::optional<t_member_path> &path, QString &error)
{
    QSqlQuery query(db);
    if (!run_sql(query,
                 QStringLiteral("SELECT path FROM project WHERE project_key = ? AND member_key = ? ORDER BY path "
                                "LIMIT 1"),
                 {key, member_key}, error))
        return false;
    path.reset();
    t_member_path found;
    if (query.next() && path_from(query.value(0), found))
        path = found;
    return true;
}

bool first_lost_source(QSqlDatabase &db, const QString &member_key, const t_member_path &from,
                       const t_member_path &to, const QList<qint64> &passed_over,
                       std::optional<t_lost_source> &lost, QString &error)
{
    lost.reset();
    // Moving an entry onto itself changes no place, so no source is lost.
    if (from == to)
        return true;
    const QVariantList from_values = at_or_below_values(from);
    const QString passed = passed_over_clause(passed_over);
    // A source inside the moved entry whose project stays where it is.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The first query looks for a source placed at or below from whose project is not at or below
    // from. The bound values are the member key, then from's four values twice, one set for each
    // range.
    if (!run_sql(query,
                 QStringLiteral("SELECT p.id, p.path, s.place FROM project_source s JOIN project p "
                                "ON p.id = s.project_id WHERE s.member_key = ? AND %1 AND NOT %2%3 "
                                "ORDER BY p.path LIMIT 1")
                     .arg(at_or_below("s.place"), at_or_below("p.path"), passed),
                 QVariantList{member_key} + from_values + from_values, error))
        return false;
    t_lost_source found;
    // If a row's stored paths no longer parse, it is not reported, and the search goes on to the
    // second query.
    if (query.next() && path_from(query.value(1), found.project) && path_from(query.value(2), found.place)) {
        found.project_id = query.value(0).toLongLong();
        lost = found;
        return true;
    }
    // A project that moves along keeps each source whose name does not climb out of its folder;
    // one that does is kept only where the name leads to the source's new place.
    if (!run_sql(query,
                 QStringLiteral("SELECT p.id, p.path, s.name, s.place FROM project p JOIN project_source s "
                                "ON s.project_id = p.id WHERE p.member_key = ? AND %1 AND s.climbs = 1%2 "
                                "ORDER BY p.path")
                     .arg(at_or_below("p.path"), passed),
                 QVariantList{member_key} + from_values, error))
        return false;
    // Each climbing source of a moving project is resolved again from the project's new path and
    // must reach the source's new place. For example, take project "a\p\x.project" listing
    // "..\q.c" at "a\q.c", moved from "a\p" to "z". From "z" the name leads to "q.c", but "a\q.c"
    // stays where it is, so the source is lost.
    while (query.next()) {
        t_member_path place_after;
        QString ignored;
        // Rows whose stored paths no longer parse are skipped rather than reported.
        if (!path_from(query.value(1), found.project) || !path_from(query.value(3), found.place))
            continue;
        if (t_member_path::resolve_relative(moved_place(found.project, from, to), query.value(2).toString(),
                                            place_after, ignored)
            && place_after == moved_place(found.place, from, to))
            continue;
        found.project_id = query.value(0).toLongLong();
        lost = found;
        return true;
    }
    return true;
}

bool move_in_index(QSqlDatabase &db, const QString &member_key, const t_member_path &from, const t_member_path &to,
                   QString &error)
{
    if (from == to)
        return true;
    // SQLite counts a text's characters in code points.
    const qint64 kept_from = character_count(from.text()) + 1;
    const QVariantList from_values = at_or_below_values(from);
    QSqlQuery query(db);
    // Entries still held at or below to are deleted first, so the renamed rows never meet old rows
    // with the same path.
    return run_sql(query, QStringLiteral("DELETE FROM project WHERE member_key = ? AND %1").arg(at_or_below("path")),
                   QVariantList{member_key} + at_or_below_values(to), error)
           && run_sql(query,
                      QStringLiteral("UPDATE project SET path = ? || substr(path, ?) WHERE member_key = ? AND %1")
                          .arg(at_or_below("path")),
                      QVariantList{to.text(), kept_from, member_key} + from_values, error)
           && run_sql(query,
                      QStringLiteral("UPDATE project_source SET place = ? || substr(place, ?) WHERE member_key = ? "
                                     "AND %1")
                          .arg(at_or_below("place")),
                      QVariantList{to.text(), kept_from, member_key} + from_values, error);
}

bool drop_projects(QSqlDatabase &db, const QList<qint64> &ids, QString &error)
{
    QSqlQuery query(db);
    // Each id is deleted on its own. The first failure stops the loop and leaves the earlier
    // deletions to the caller's transaction.
    for (const qint64 id : ids) {
        if (!run_sql(query, QStringLiteral("DELETE FROM project WHERE id = ?"), {id}, error))
            return false;
    }
    return true;
}

} // namespace standin
