#include "data_folder_lock.h"

#include "private_files.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {
namespace {

const char lock_file_name[] = "standin.lock";

QString system_reason(int error_number)
{
    return QString::fromLocal8Bit(std::strerror(error_number));
}

// An open-file-description lock: it belongs to this one opening of the file, so a second
// server in the same process is refused as one in another process is.
struct flock whole_file_lock()
{
    struct flock lock{};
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

// The lock file, opened in the folder already opened and never through a link: a link there
// would have the server truncate and write whatever file it leads to, or make one elsewhere.
int open_lock_file(int folder, const QString &path, QString &error)
{
    const int descriptor = open_private_file(folder, lock_file_name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        error = errno == ELOOP ? QStringLiteral("The lock file %1 of the data folder is a symbolic link; the server does "
                                                "not follow it. Remove the link to start the server.")
                                     .arg(path)
                               : QStringLiteral("Cannot open the lock file %1 of the data folder: %2")
                                     .arg(path, system_reason(errno));
        return -1;
    }
    struct stat status{};
    QString fault;
    if (::fstat(descriptor, &status) != 0)
        fault = system_reason(errno);
    else if (!S_ISREG(status.st_mode))
        fault = QStringLiteral("it is not a plain file");
    else if (status.st_nlink != 1)
        fault = QStringLiteral("it is also another file (it has %1 names)").arg(status.st_nlink);
    if (fault.isEmpty())
        return descriptor;
    error = QStringLiteral("The lock file %1 of the data folder cannot be used: %2. Remove it to start the server.")
                .arg(path, fault);
    ::close(descriptor);
    return -1;
}

// Every lock of the hold, or the reason none is held.
bool lock_all(int folder, int file, const QString &data_folder, QString &error)
{
    struct flock lock = whole_file_lock();
    const bool held = ::flock(folder, LOCK_EX | LOCK_NB) == 0 && ::fcntl(file, F_OFD_SETLK, &lock) == 0
                      && ::flock(file, LOCK_EX | LOCK_NB) == 0;
    if (held)
        return true;
    const int reason = errno;
    error = reason == EWOULDBLOCK || reason == EAGAIN || reason == EACCES
                ? refusal(data_folder, holder_of(file))
                : QStringLiteral("Cannot lock the data folder \"%1\": %2").arg(data_folder, system_reason(reason));
    return false;
}

} // namespace

QString data_folder_lock_path(const QString &data_folder)
{
    return data_folder + QLatin1Char('/') + QLatin1String(lock_file_name);
}

std::unique_ptr<t_data_folder_lock> t_data_folder_lock::take(const QString &data_folder, QString &error)
{
    // Close-on-exec throughout: a build's child process must not carry the hold past the server.
    const int folder = ::open(QFile::encodeName(data_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = QStringLiteral("Cannot open the data folder \"%1\": %2").arg(data_folder, system_reason(errno));
        return nullptr;
    }
    const QString path = data_folder_lock_path(data_folder);
    const int file = open_lock_file(folder, path, error);
    if (file < 0) {
        ::close(folder);
        return nullptr;
    }
    if (!lock_all(folder, file, data_folder, error)) {
        ::close(file);
        ::close(folder);
        return nullptr;
    }
    if (!write_holder(file)) {
        error = QStringLiteral("Cannot write the lock file %1 of the data folder: %2").arg(path, system_reason(errno));
        ::close(file);
        ::close(folder);
        return nullptr;
    }
    return std::unique_ptr<t_data_folder_lock>(new t_data_folder_lock(folder, file));
}

t_data_folder_lock::t_data_folder_lock(int folder_descriptor, int file_descriptor)
    : m_folder_descriptor(folder_descriptor)
    , m_file_descriptor(file_descriptor)
{}

t_data_folder_lock::~t_data_folder_lock()
{
    // Closing the only descriptors of these openings drops the locks; the file stays, as a
    // leftover lock file locks nothing.
    ::close(m_file_descriptor);
    ::close(m_folder_descriptor);
}

} // namespace standin
