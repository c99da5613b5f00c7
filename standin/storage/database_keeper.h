#pragma once

#include "database_files.h"
#include "database_mirror.h"
#include "standin/common/job_thread.h"

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

struct sqlite3;

namespace standin {

// Opens `db` (added to QtSql, not yet open) on the server's database file the way every
// connection of the server opens it: through SQLite's "unix-excl" file system, so that the
// file is locked to this process while it is open and the write-ahead log's index lives in
// the process's memory (no "-shm" file is made, read or mapped, so none can be cut short
// under the server), in WAL mode with foreign keys on and a writer that finds the file
// locked waiting rather than failing. False with the reason naming the file.
bool open_database_connection(QSqlDatabase &db, const QString &file_path, QString &error);

// The one connection that writes the server's database. It lives on a thread of its own
// (jobs handed to it run there while their callers wait) and keeps a copy of the database as
// of its last commit in a file of its own that has no name (database_mirror.h), so that what
// the server acknowledged can be written back whatever happens to the files at their paths:
// it takes no change while it cannot keep that copy. Before each transaction begins and
// before it commits, and every few seconds when idle, it checks that the database file and
// its write-ahead log are the ones it opened, as long and with the headers it left them. When
// they are not, it takes no change any more (a change it was about to commit is refused) and
// writes the copy to a new file at the database's path, keeping what it found there beside it
// under another name, and says so in the log; that file is watched in its turn. Where no new
// file can be written beside the old one (a full or read-only folder) and only the log was
// taken away, it writes the log it still has open into the database file it still has open (a
// checkpoint) instead; until one of the two is made it tries again every few seconds.
class t_database_keeper
{
public:
    using t_log = std::function<void(const QString &)>;
    using t_work = std::function<bool(QSqlDatabase &, QString &)>;

    t_database_keeper(QString file_path, QString connection_name, t_log log);
    ~t_database_keeper();
    t_database_keeper(const t_database_keeper &) = delete;
    t_database_keeper &operator=(const t_database_keeper &) = delete;

    // Opens the connection and marks the files; false with the reason (a file this process
    // cannot write is refused).
    bool open(QString &error);

    // Runs `work` on the connection outside any transaction (reads).
    bool read(const t_work &work, QString &error);

    // A write transaction: begun (BEGIN IMMEDIATE), then committed when `work` answers true
    // and the files are still in place, or rolled back. The caller holds the transaction
    // alone from begin() to the end. `work` runs on the keeper's thread while the caller
    // waits, so it must not wait for a lock its caller holds.
    bool begin(QString &error);
    bool commit(const t_work &work, QString &error);
    void rollback();
    // begin() and commit() at once.
    bool write(const t_work &work, QString &error);

    // Before the server ends: looks at the files once more and writes back what a loss left
    // unwritten. False with the reason when what the server acknowledged is not on disk.
    bool settle(QString &error);

    // The files were found lost: no change is taken any more.
    bool is_lost() const { return m_lost; }
    // No copy of the database can be kept now: no change is taken until one is.
    bool lacks_copy() const { return m_lacks_copy; }

private:
    // On the keeper's thread.
    bool begin_here(QString &error);
    bool commit_here(const t_work &work, QString &error);
    bool check_files(QString &error);
    void notice_loss(const QString &reason);
    bool write_back();
    bool checkpoint_in_place(QString &error);
    void check_written_back();
    void watch();
    // Makes the copy of the database when none is kept (at most once a watch period); false
    // while there is none.
    bool keep_copy();
    static int on_commit(void *keeper, sqlite3 *connection, const char *database, int log_frames);
    bool exec(const char *statement, QString &error);

    const QString m_file_path;
    const QString m_connection_name;
    const t_log m_log;
    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;
    t_database_marks m_marks;
    bool m_in_transaction = false;
    t_database_mirror m_mirror;
    int m_log_frames = -1; // the log's committed frames after the last commit; -1 before the first
    QString m_copy_error;
    std::optional<std::chrono::steady_clock::time_point> m_copy_tried;
    QString m_loss;
    bool m_written_back = false;
    std::optional<t_file_identity> m_written; // the file written back, and its size
    qint64 m_written_size = 0;
    QString m_write_back_error;
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_lacks_copy{false};
    t_job_thread m_thread; // last: its thread starts once the rest is made
};

} // namespace standin
