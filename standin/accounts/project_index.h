#pragma once

#include "member_files.h"
#include "member_path.h"
#include "project_document.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace standin {

// Which sources every member's projects list, kept in the server's database beside the
// members, so that a rename looks only at the projects it touches and a start reads no
// project. A project is known by its document's path, whatever that document is named: a
// project document renamed to "a.txt" still lists its sources, and they stay its files.
//
// The account store keeps the index with every road that writes a project document or moves
// one (each change of files and index in one transaction); the projects on disk are read into
// it once, when a database first gets the index. Writes run inside the caller's transaction.

// A source a project lists, as the index keeps it.
struct t_listed_source
{
    QString name;        // as the project names it, relative to the project's folder
    t_member_path place; // where that name leads
    bool climbs = false; // the name starts with "..": it leaves the project's folder
};

// The sources of the document at `project` that are not removed from it and lead to a place
// inside the member's folders.
QList<t_listed_source> listed_sources(const t_member_path &project, const t_project_document &document);

// Records the project document at `path` with its key and listed sources, in place of what
// the index held for that path. Unchanged entries are not written again.
bool index_project(QSqlDatabase &db, const QString &member_key, const t_member_path &path,
                   const t_project_document &document, QString &error);
// Reads every project document below the member's folder (names ending in ".project") into
// the index.
bool index_projects_on_disk(QSqlDatabase &db, const QString &member_key, const t_member_files &files,
                            QString &error);
// Whether the index holds a project at `path`.
bool is_indexed_project(QSqlDatabase &db, const QString &member_key, const t_member_path &path, bool &indexed,
                        QString &error);
// Whether the index holds the document at `path` as it is: its key and its listed sources.
bool is_indexed_as(QSqlDatabase &db, const QString &member_key, const t_member_path &path,
                   const t_project_document &document, bool &current, QString &error);
// Whether a project other than the one at `path` of that member holds the key.
bool is_key_taken(QSqlDatabase &db, const QString &key, const QString &member_key, const t_member_path &path,
                  bool &taken, QString &error);
// The member's project of that key (the first by path); none when the index holds none.
bool project_with_key(QSqlDatabase &db, const QString &member_key, const QString &key,
                      std::optional<t_member_path> &path, QString &error);

// A source that moving an entry would take from the project that lists it.
struct t_lost_source
{
    qint64 project_id = 0;
    t_member_path project;
    t_member_path place;
};

// The first source (by project path) that moving the entry `from` (a document or a folder) to
// `to` would take from its project: a source inside `from` whose project stays, or one whose
// project moves along but whose name would then lead elsewhere. Projects of `passed_over` are
// left out.
bool first_lost_source(QSqlDatabase &db, const QString &member_key, const t_member_path &from,
                       const t_member_path &to, const QList<qint64> &passed_over,
                       std::optional<t_lost_source> &lost, QString &error);
// Moves every project and source place at or below `from` to `to`; projects the index still
// held at or below `to` (their documents are gone, or the move would not be made) are dropped.
bool move_in_index(QSqlDatabase &db, const QString &member_key, const t_member_path &from, const t_member_path &to,
                   QString &error);
// Drops the projects of those ids, with their sources.
bool drop_projects(QSqlDatabase &db, const QList<qint64> &ids, QString &error);

} // namespace standin
