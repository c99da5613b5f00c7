#pragma once

#include "write_ahead_log.h"

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace standin {

// The server's database as of its last commit, in a file of its own beside the database that
// has no name (no other program can open, truncate or write over it): what the keeper writes
// back when the database's files are lost while the server runs. It is made from what the
// keeper's connection has open (the database file's pages with the write-ahead log's frames
// laid over them) and follows each commit by laying the frames the commit added over it, so it
// costs disk space and the page cache's room rather than the process's memory.
class t_database_mirror
{
public:
    t_database_mirror() = default;
    ~t_database_mirror();
    t_database_mirror(const t_database_mirror &) = delete;
    t_database_mirror &operator=(const t_database_mirror &) = delete;

    // Makes the copy in `folder` of what `connection` holds, its log's first `log_frames`
    // frames being committed (-1: as many as SQLite's recovery reads, up to the last frame that
    // ends a transaction); false with the reason (no copy is kept then).
    bool make(const QString &folder, sqlite3 *connection, int log_frames, QString &error);
    // After a commit: lays the log's frames up to `log_frames` over the copy. False with the
    // reason when a frame cannot be read whole as the log's own, or the copy not written; the
    // copy is dropped then.
    bool follow(sqlite3 *connection, int log_frames, QString &error);
    bool is_kept() const { return m_file >= 0; }
    // Whether the copy can be given a name (a file made without one, never named yet).
    bool can_be_named() const { return m_file >= 0 && m_nameable; }

    // Gives the copy, synced, the new name `path` (it takes no room, being a whole database
    // already); its descriptor (the copy's own, still the keeper's until give_up()), or -1
    // with the reason.
    int name_as(const QString &path, QString &error);
    // The copy was put in the database's place: it is no longer the keeper's own.
    void give_up() { drop(); }

    // The copy's size in bytes (0 when none is kept).
    qint64 size() const;
    // Writes the copy into the empty file open as `target`, synced; false with the reason.
    bool write_to(int target, QString &error) const;

private:
    // How many of the log's frames SQLite takes as committed when it opens it.
    qint64 committed_frames(sqlite3 *connection) const;
    bool lay_frames(sqlite3 *connection, qint64 first, qint64 end, QString &error);
    void drop();

    int m_file = -1;
    bool m_nameable = false;      // made without a name, and may be linked into its folder once
    bool m_log_known = false;     // the log's header was read: its run is followed
    wal::t_header m_log;          // the run's page size and salts
    wal::t_checksum m_checksum;   // the run's checksum after the frames laid so far
    qint64 m_next_frame = 0;      // the log's first frame not laid over the copy yet
    QByteArray m_frame;
};

} // namespace standin
