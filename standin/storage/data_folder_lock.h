#pragma once

#include <QString>

#include <memory>

namespace standin {

// A server's hold on its data folder, taken before the database is opened and kept for the
// server's whole life, so that a second server (another program, or another server in this
// process) on the same folder refuses to start instead of writing over the first one's
// changes. The hold is a lock on the folder itself, which no one can delete while it holds the
// server's files, and locks of both kinds (POSIX and BSD) on the folder's lock file, so that
// a program that locks that file by hand is seen as well. The system drops them when the
// process ends, however it ends; the lock file keeps the holder's process id for the refusal.
// The lock file is never followed through a link: a lock file that is not a plain file of
// its own is refused rather than written. The folder and the lock file are the server's
// user's alone, so no other user can open them to hold a lock; one that opened them before
// the folder was made private is named in the refusal, with its user. A folder of another
// user's, or one other users may change, is refused before anything is written in it
// (data_folder_trust.h).
class t_data_folder_lock
{
public:
    // The lock, or none with the reason (naming the folder and, where known, the process
    // that holds it).
    static std::unique_ptr<t_data_folder_lock> take(const QString &data_folder, QString &error);

    ~t_data_folder_lock();
    t_data_folder_lock(const t_data_folder_lock &) = delete;
    t_data_folder_lock &operator=(const t_data_folder_lock &) = delete;

    // The folder the lock holds, by a name that leads to it wherever it is moved while the
    // server runs (its descriptor under /proc/self/fd), so that the server's files go to the
    // folder it locked and never to another one made at the old name meanwhile. Only this
    // process can use the name: a child process is given the folder's present name. The name
    // given at start where /proc is not there.
    const QString &held_path() const { return m_held_path; }
    // Where the folder is now: the name given at start while it still leads to the folder.
    QString present_path() const;
    // Whether the name given at start no longer leads to the folder the lock holds.
    bool moved() const;
    // `text` with the held name replaced by the present one, for the log.
    QString shown(QString text) const;

private:
    t_data_folder_lock(QString data_folder, int folder_descriptor, int file_descriptor);

    QString m_data_folder;
    QString m_held_path;
    int m_folder_descriptor = -1;
    int m_file_descriptor = -1;
};

// The lock file of a data folder.
QString data_folder_lock_path(const QString &data_folder);

} // namespace standin
