#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace standin {

// How a second run of the program asks the server running on a data folder for a copy of its
// database (nuvel_standin --backup FILE), which no other program can read while the server
// holds it. The server listens on a socket file in its data folder: the folder is its user's
// alone, so no other user can reach the socket or put one there first, and one a killed server
// left is replaced at the next start (the folder's lock says no server holds it). The socket
// is reached through the folder's open descriptor (/proc/self/fd), so that a path too long for
// a socket address works and the folder looked at is the one asked.
// The server answers only processes of its own user or of root, looks at the asking process
// before it reads a byte, waits a few seconds at most for a request, and answers several at
// once; when it cannot take a connection (no descriptor left) it waits a moment before it
// tries again, and at its stop it gives a copy being sent a few seconds more, then closes.
// The asking run takes a copy only from the server of the folder's owner, in a folder no
// other user may change, and, unless the run is root's, of its own user (data_folder_trust.h).
class t_backup_listener
{
public:
    // Makes a copy: a descriptor of it for reading, which the listener closes; -1 with the reason.
    using t_copy = std::function<int(QString &)>;
    using t_log = std::function<void(const QString &)>;

    // Listens for the server of `data_folder`; `copy` makes the copy (from several threads at
    // once), `log` hears of every request. None, with the reason, when the socket cannot be made.
    static std::unique_ptr<t_backup_listener> start(const QString &data_folder, t_copy copy, t_log log,
                                                    QString &error);

    // Stops listening and removes the socket; a copy being sent goes on for a few seconds at
    // most, then its connection is closed.
    ~t_backup_listener();
    t_backup_listener(const t_backup_listener &) = delete;
    t_backup_listener &operator=(const t_backup_listener &) = delete;

private:
    struct t_answer
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    t_backup_listener(QString socket_path, int listener, int stop_read, int stop_write, t_copy copy, t_log log);
    void serve();
    // Takes one waiting connection: refused at once, or answered on a thread of its own.
    void take(int connection);
    void answer(int connection, const QString &who);
    void refuse(int connection, const QString &who, const QString &reason) const;
    void forget_answered();

    QString m_socket_path;
    dev_t m_socket_device = 0;
    ino_t m_socket_inode = 0;
    int m_listener = -1;
    int m_stop_read = -1;
    int m_stop_write = -1;
    t_copy m_copy;
    t_log m_log;
    std::vector<t_answer> m_answers; // the serving thread's alone until it ends
    std::thread m_thread;
};

// The socket file the server of a data folder listens on for backup requests.
QString backup_socket_path(const QString &data_folder);

// Asks the server running on `data_folder` for a copy of its database and writes it to
// `file`, which must not exist yet (made for the user alone). `message` says what was done,
// or why not.
bool request_backup(const QString &data_folder, const QString &file, QString &message);

} // namespace standin
