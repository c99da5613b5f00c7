#pragma once

#include "database_files.h"
#include "database_mirror.h"
#include "database_write_back.h"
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
// it takes no change while it cannot keep that copy. It marks the database file and its
// write-ahead log by the files it has open, and before each transaction begins, before it
// commits, after it committed (before the change is acknowledged), and every few seconds when
// idle, it checks that the files at their paths are those, as long and with the headers it
// left them. When they are not, it takes no change any more and writes what it holds back to
// the database's path (database_write_back.h), keeping what it found there beside it under
// other names, and says so in the log; that file is watched in its turn. A change found lost
// as it was committed is acknowledged only when what was written back holds it. Where no new
// file can be written beside the old one (a read-only folder, something in the way) and only
// the log was taken away, it writes the log it still has open into the database file it still
// has open (a checkpoint) instead, once the room the file grows by is reserved; until one of
// the two is made it tries again every few seconds.
class t_database_keeper
{
public:
    using t_log = std::function<void(const QString &)>;
    using t_work = std::function<bool(QSqlDatabase &, QString &)>;
    // Runs on the keeper's thread right after a commit reached the files and before the keeper
    // looks at them again, with the database's path: where a test makes a loss land while a
    // commit is recorded. The server sets none.
    using t_commit_hook = void (*)(const QString &file_path);
    static void set_commit_hook(t_commit_hook hook);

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
    QString refusal() const;
    bool write_back();
    void written_back(const t_file_identity &identity, qint64 size, const QString &how);
    bool checkpoint_in_place(t_written_back &written, QString &error);
    void check_written_back();
    // What is lost should the server end without writing back.
    QString what_is_lost() const;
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
    bool m_checkpointed = false; // the last commit wrote the log into the database file
    // The changes the log holds that the database file does not, and whether that is exact (a
    // checkpoint that left part of the log unwritten makes it the most there may be).
    qint64 m_changes_in_log = 0;
    bool m_changes_in_log_exact = true;
    QString m_copy_error;
    std::optional<std::chrono::steady_clock::time_point> m_copy_tried;
    QString m_loss;
    bool m_written_back = false;
    t_file_identity m_written; // the file written back, from its descriptor, and its size
    qint64 m_written_size = 0;
    QString m_write_back_error;
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_lacks_copy{false};
    t_job_thread m_thread; // last: its thread starts once the rest is made
};

} // namespace standin
