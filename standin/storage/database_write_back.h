#pragma once

#include "database_files.h"

#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

namespace standin {

class t_database_mirror;

// Writing what the server holds of its database back to the database's path once the files
// there were lost, and a start that finds such a write-back a stopped server left unfinished.
// The new file is made as "<database>.writing" beside the database and only then put in its
// place; whatever stood at the path, and the log beside it, are kept under other names.

// What a write-back put at the database's path.
struct t_written_back
{
    t_file_identity identity; // the file written, taken from its descriptor
    qint64 size = 0;
    QStringList kept;         // what was found at the path and kept beside it
};

// The name a write-back writes its new file under before it puts it in the database's place.
QString write_back_name(const QString &path);

// Writes what the keeper holds to a new file at `path`. The copy it keeps (`mirror`) is a
// whole database already: where it has no name yet, it is given the new file's name, which
// takes no room, and is then no longer the keeper's own. Otherwise it, or when none is kept
// what `source` holds through its own pages, is copied into a new file whose room is reserved
// first. A new file that cannot be finished, or does not check out whole, is removed at once.
// False with the reason.
bool write_back_database(t_database_mirror &mirror, sqlite3 *source, const QString &path, t_written_back &written,
                         QString &error);

// At start, before the database at `path` is opened: a whole new file a write-back left
// beside it (the server was stopped before it put the file in place) becomes the database,
// what stood at the path being kept under other names, and `log` says so. False with the
// reason, naming which file holds what, when that file is not whole.
bool take_up_unfinished_write_back(const QString &path, const std::function<void(const QString &)> &log,
                                   QString &error);

} // namespace standin
