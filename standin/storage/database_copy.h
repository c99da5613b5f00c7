#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace standin {

// What a backup of the running server sends: the database `source` (an open connection of the
// server) holds, copied in one read transaction, so that changes go on meanwhile and the copy
// is one consistent piece. It is written to a file in `folder` (the data folder, its user's
// alone), checked whole, and given no name once written: its descriptor, open for reading, or
// -1 with the reason. Only a small cache of pages is held in memory, whatever the database's
// size.
int copy_database(sqlite3 *source, const QString &folder, QString &error);

// Copies every page `source` holds into `target` in one step (SQLite's backup API): SQLITE_DONE,
// or the error's code.
int copy_pages(sqlite3 *target, sqlite3 *source);

// Makes a file for this user alone in `folder` under the name copies are made under (found
// again by remove_copies_left), its path in `path`: its descriptor, or -1 (errno set).
int make_copy_file(const QString &folder, QByteArray &path);

// What SQLite's quick check says of the database `connection` has open: "ok" when every page
// checks out, else what it found (or why it could not look).
QString quick_check(sqlite3 *connection);

// Removes what a copy (or a copy of the keeper's, on a file system that makes no unnamed file)
// left in `folder` when the server was killed while it was being made.
void remove_copies_left(const QString &folder);

} // namespace standin
