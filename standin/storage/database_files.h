#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

struct sqlite3;
struct sqlite3_file;

namespace standin {

// What the server checks of its database file and the file's write-ahead log ("-wal") before
// it opens them: a file it could not trust or not write is refused with the reason (naming
// the file) rather than started on, and a log whose frames SQLite would drop in part is kept
// whole beside it first.

// False with the reason when the database file at `path` is no SQLite database this server
// can read and write: not a plain file, too short, of another format, asking for a newer
// reader or writer, shorter than its own header says, or not writable by this process. A
// missing or empty file is a new database, unless a write-ahead log with changes is beside it.
bool check_database_file(const QString &path, QString &error);

// How much of a write-ahead log SQLite takes when it opens the database.
struct t_log_scan
{
    int frames = 0;          // whole frames in the file
    int kept = 0;            // frames up to the last one that ends a transaction SQLite reads
    int transactions = 0;    // the transactions those frames end
    int first_unread = -1;   // the first frame SQLite cannot read (damaged), or -1
    int later_frames = 0;    // frames of the log's current run after that one: lost with it
    bool damaged_header = false;

    // SQLite would drop frames that belong to transactions it once committed.
    bool drops_frames() const { return damaged_header || later_frames > 0; }
};

// Reads the write-ahead log at `path` as SQLite's recovery does. A missing file scans as
// empty; false with the reason when it cannot be read.
bool scan_write_ahead_log(const QString &path, t_log_scan &scan, QString &error);

// Before the database at `path` is opened: a write-ahead log SQLite would drop frames of is
// copied whole beside it (its name and ".damaged-" with the time), and what was found and
// where the copy is goes to `log`; SQLite then keeps the frames before the damage. False
// with the reason when the log cannot be read or kept.
bool keep_damaged_log_aside(const QString &path, const std::function<void(const QString &)> &log, QString &error);

// Whether the write-ahead log at the side of the database at `database_path` holds changes
// SQLite would lay over the database at its next open: a valid header and at least one frame
// that ends a transaction. A log of its header alone, or of bytes that are no log, holds none.
bool has_log_frames(const QString &database_path);

// The name beside `path` a file found damaged is kept under: "<path>.damaged-<UTC time>",
// numbered when taken.
QString damaged_file_name(const QString &path);

// The database file and the write-ahead log `connection` has open (whatever now stands at
// their paths); null when it has none open.
sqlite3_file *open_database_file(sqlite3 *connection);
sqlite3_file *open_log_file(sqlite3 *connection);

// The descriptor of a file `connection` has open through one of SQLite's unix file systems
// (as the server's connections are); -1 with the reason for any other.
int descriptor_of(sqlite3 *connection, sqlite3_file *file, QString &error);

// The bytes the database `connection` has open fills as of its last commit (the database file
// grows to them when its log is written into it); 0 when that cannot be read.
qint64 database_size(sqlite3 *connection);

// Which file a path names, or a descriptor has open, to notice it replaced.
struct t_file_identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const t_file_identity &) const = default;
};
std::optional<t_file_identity> identity_of(const QString &path);
std::optional<t_file_identity> identity_of(int descriptor);

// The database file and its write-ahead log as an open connection last left them: which files
// it has open (taken from its descriptors, never from what stands at the paths), their sizes
// and their headers. While the server runs, the files at the paths are the ones it has open,
// they only grow, and their headers change only through the connection's own commits, so
// anything else is a loss: a file removed, replaced, truncated or written over in place. A
// file the connection has open that cannot be marked is a loss as well, never taken as none.
class t_database_marks
{
public:
    // What the connection itself may have changed since the last marks.
    enum class t_own_change {
        nothing,
        log_header,   // within its transaction or by its commit: the log begun anew
        checkpointed, // its commit wrote the log into the database file as well
    };

    explicit t_database_marks(QString file_path) : m_file_path(std::move(file_path)) {}

    // Marks the files as `connection` has them now: after it opened them (anything goes), and
    // after each of its commits, when they must still be as marked but for `changed`. Empty
    // when marked; else the loss, and the last marks stay.
    QString take(sqlite3 *connection, t_own_change changed);
    // Empty while both files are as marked but for `changed`; else what happened to them.
    QString loss(sqlite3 *connection, t_own_change changed = t_own_change::nothing) const;
    // Whether the database file at the path is still the one `connection` has open, as long
    // and with the header it was left.
    bool database_in_place(sqlite3 *connection) const;
    // Whether the log `connection` has open is no longer the one at the database's side
    // (removed or replaced there) but still as long and with the header it was left: its
    // frames are whole wherever it now is.
    bool log_whole_elsewhere(sqlite3 *connection) const;

private:
    struct t_mark
    {
        bool open = false;                       // the connection has the file open
        std::optional<t_file_identity> identity; // of the open file; none when it cannot be marked
        QString unmarked;                        // why it cannot be marked
        qint64 size = 0;
        QByteArray header;
    };

    t_mark mark_of(sqlite3 *connection, sqlite3_file *file, int header_size) const;
    QString database_loss(const t_mark &now, t_own_change changed) const;
    QString log_loss(const t_mark &now, t_own_change changed) const;

    QString m_file_path;
    bool m_taken = false;
    t_mark m_database;
    t_mark m_log;
};

} // namespace standin
