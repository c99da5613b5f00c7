#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

#include <sys/types.h>

namespace standin {

// How a second run of the program asks the server running on a data folder for a copy of its
// database (nuvel_standin --backup FILE), which no other program can read while the server
// holds it. The server listens on a local socket named after the data folder's identity (in
// the abstract namespace: no file in the folder to remove or replace), answers only processes
// of its own user or of the folder's owner, and sends the database in one consistent piece;
// the asking run checks the server's user the same way and writes the copy to its file.
class t_backup_listener
{
public:
    using t_copy = std::function<bool(QByteArray &, QString &)>;
    using t_log = std::function<void(const QString &)>;

    // Listens for the server of `data_folder`; `copy` makes the copy, `log` hears of every
    // request. None, with the reason, when the socket cannot be made.
    static std::unique_ptr<t_backup_listener> start(const QString &data_folder, t_copy copy, t_log log,
                                                    QString &error);

    // Stops listening; a request being answered is answered first.
    ~t_backup_listener();
    t_backup_listener(const t_backup_listener &) = delete;
    t_backup_listener &operator=(const t_backup_listener &) = delete;

private:
    t_backup_listener(int listener, int stop_read, int stop_write, uid_t owner, t_copy copy, t_log log);
    void serve();
    void answer(int connection);

    int m_listener = -1;
    int m_stop_read = -1;
    int m_stop_write = -1;
    uid_t m_owner = 0;
    t_copy m_copy;
    t_log m_log;
    std::thread m_thread;
};

// The address a data folder's server listens on for requests; empty (with the reason) when
// the folder cannot be found.
QByteArray backup_socket_name(const QString &data_folder, QString &error);

// Asks the server running on `data_folder` for a copy of its database and writes it to
// `file`, which must not exist yet (made for the user alone). `message` says what was done,
// or why not.
bool request_backup(const QString &data_folder, const QString &file, QString &message);

} // namespace standin
