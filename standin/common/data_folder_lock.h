#pragma once

#include <QString>

#include <memory>

namespace standin {

// A server's hold on its data folder: an exclusive lock on the folder's lock file, taken
// before the database is opened and kept for the server's whole life, so that a second
// server (another program, or another server in this process) on the same folder refuses to
// start instead of writing over the first one's changes. The system drops the lock when the
// process ends, however it ends; the file keeps the holder's process id for the refusal.
class t_data_folder_lock
{
public:
    // The lock, or none with the reason (naming the folder and, where known, the process
    // that holds it).
    static std::unique_ptr<t_data_folder_lock> take(const QString &data_folder, QString &error);

    ~t_data_folder_lock();
    t_data_folder_lock(const t_data_folder_lock &) = delete;
    t_data_folder_lock &operator=(const t_data_folder_lock &) = delete;

private:
    explicit t_data_folder_lock(int descriptor);

    int m_descriptor = -1;
};

// The lock file of a data folder.
QString data_folder_lock_path(const QString &data_folder);

} // namespace standin
