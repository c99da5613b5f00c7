#include "data_folder_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace standin {
namespace {

// An open-file-description lock: it belongs to this one opening of the file, so a second
// server in the same process is refused as one in another process is.
flock whole_file_lock()
{
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return lock;
}

// The process id the holder wrote into the file; empty when there is none.
QString holder_of(int descriptor)
{
    char text[32] = {};
    const ssize_t length = ::pread(descriptor, text, sizeof text - 1, 0);
    if (length <= 0)
        return {};
    const QString holder = QString::fromLatin1(text, length).trimmed();
    bool number = false;
    holder.toLongLong(&number);
    return number ? holder : QString();
}

QString refusal(const QString &data_folder, const QString &holder)
{
    const QString by = holder.isEmpty() ? QStringLiteral("another server")
                                        : QStringLiteral("another server (process %1)").arg(holder);
    return QStringLiteral("The data folder \"%1\" is in use by %2; only one server runs on a data folder at a time.")
        .arg(data_folder, by);
}

bool write_holder(int descriptor)
{
    const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
    return ::ftruncate(descriptor, 0) == 0 && ::pwrite(descriptor, pid.constData(), size_t(pid.size()), 0) == pid.size();
}

} // namespace

QString data_folder_lock_path(const QString &data_folder)
{
    return data_folder + QStringLiteral("/standin.lock");
}

std::unique_ptr<t_data_folder_lock> t_data_folder_lock::take(const QString &data_folder, QString &error)
{
    const QString path = data_folder_lock_path(data_folder);
    // Close-on-exec: a build's child process must not carry the lock past the server.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = QStringLiteral("Cannot open the lock file %1 of the data folder: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    flock lock = whole_file_lock();
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        const int reason = errno;
        error = reason == EAGAIN || reason == EACCES
                    ? refusal(data_folder, holder_of(descriptor))
                    : QStringLiteral("Cannot lock the data folder \"%1\": %2")
                          .arg(data_folder, QString::fromLocal8Bit(std::strerror(reason)));
        ::close(descriptor);
        return nullptr;
    }
    if (!write_holder(descriptor)) {
        error = QStringLiteral("Cannot write the lock file %1 of the data folder: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<t_data_folder_lock>(new t_data_folder_lock(descriptor));
}

t_data_folder_lock::t_data_folder_lock(int descriptor)
    : m_descriptor(descriptor)
{}

t_data_folder_lock::~t_data_folder_lock()
{
    // Closing the only descriptor of this opening drops the lock; the file stays, as a
    // leftover lock file locks nothing.
    ::close(m_descriptor);
}

} // namespace standin
