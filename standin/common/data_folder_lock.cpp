#include "data_folder_lock.h"

#include <QFile>
#include <QRegularExpression>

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
    const int descriptor =
        ::openat(folder, lock_file_name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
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

bool same_file(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether `path` leads to the folder open as `descriptor`.
bool leads_to(const QString &path, int descriptor)
{
    struct stat named{};
    struct stat held{};
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(descriptor, &held) == 0
           && same_file(named, held);
}

// The name of the open folder under /proc/self/fd, or `fallback` where that does not lead to it.
QString descriptor_path(int descriptor, const QString &fallback)
{
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
    return leads_to(path, descriptor) ? path : fallback;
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
    return std::unique_ptr<t_data_folder_lock>(new t_data_folder_lock(data_folder, folder, file));
}

t_data_folder_lock::t_data_folder_lock(QString data_folder, int folder_descriptor, int file_descriptor)
    : m_data_folder(std::move(data_folder))
    , m_held_path(descriptor_path(folder_descriptor, m_data_folder))
    , m_folder_descriptor(folder_descriptor)
    , m_file_descriptor(file_descriptor)
{}

bool t_data_folder_lock::moved() const
{
    return !leads_to(m_data_folder, m_folder_descriptor);
}

QString t_data_folder_lock::present_path() const
{
    if (!moved() || m_held_path == m_data_folder)
        return m_data_folder;
    // The kernel's name of the folder, where it is now (" (deleted)" after it when removed).
    char name[4096];
    const ssize_t length = ::readlink(QFile::encodeName(m_held_path).constData(), name, sizeof name);
    return length > 0 && size_t(length) < sizeof name ? QFile::decodeName(QByteArray(name, length)) : m_data_folder;
}

QString t_data_folder_lock::shown(QString text) const
{
    if (m_held_path == m_data_folder)
        return text;
    static const QString no_digit_after = QStringLiteral("(?![0-9])");
    return text.replace(QRegularExpression(QRegularExpression::escape(m_held_path) + no_digit_after), present_path());
}

t_data_folder_lock::~t_data_folder_lock()
{
    // Closing the only descriptors of these openings drops the locks; the file stays, as a
    // leftover lock file locks nothing.
    ::close(m_file_descriptor);
    ::close(m_folder_descriptor);
}

} // namespace standin
