#include "data_folder_lock.h"

#include "data_folder_trust.h"
#include "private_files.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// A process that holds a BSD lock on a file, as the system lists it, and its user.
struct t_lock_holder
{
    qint64 pid = 0;
    uid_t user = 0;
};

// The processes the system lists as holding BSD locks on the file open as `descriptor` (a
// process that took the lock, whichever it handed the descriptor to since; open-file-
// description locks name none).
QList<t_lock_holder> lock_holders(int descriptor)
{
    struct stat status{};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::fstat(descriptor, &status) != 0 || !locks.open(QIODevice::ReadOnly))
        return {};
    const QByteArray file = QStringLiteral("%1:%2:%3")
                                .arg(major(status.st_dev), 2, 16, QLatin1Char('0'))
                                .arg(minor(status.st_dev), 2, 16, QLatin1Char('0'))
                                .arg(qulonglong(status.st_ino))
                                .toLatin1();
    QList<t_lock_holder> holders;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"; a waiter's has "->".
        struct stat process{};
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(5) != file
            || ::stat(("/proc/" + fields.at(4)).constData(), &process) != 0)
            continue;
        holders.append({fields.at(4).toLongLong(), process.st_uid});
    }
    return holders;
}

// Whether the process the lock file names still runs.
bool is_running(const QString &pid)
{
    return !pid.isEmpty() && (::kill(pid_t(pid.toLongLong()), 0) == 0 || errno == EPERM);
}

QString refusal(const QString &data_folder, int folder, int file)
{
    // No other user can open the folder or its lock file once it is private: a process of
    // another user that holds a lock opened them before, and is no server of this folder.
    const QList<t_lock_holder> holders = lock_holders(folder) + lock_holders(file);
    for (const t_lock_holder &holder : holders) {
        if (holder.user != ::geteuid() && holder.user != 0)
            return QStringLiteral("The data folder \"%1\" is locked by process %2 of user %3, which is no server of "
                                  "this folder: it opened the folder before the folder was made private. End that "
                                  "process to start the server.")
                .arg(data_folder)
                .arg(holder.pid)
                .arg(holder.user);
    }
    const QString named = holder_of(file);
    const QString holder = !holders.isEmpty() ? QString::number(holders.first().pid)
                                              : (is_running(named) ? named : QString());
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
                ? refusal(data_folder, folder, file)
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
    // Checked on the folder opened, which is the one held whatever takes its name meanwhile.
    struct stat status{};
    if (::fstat(folder, &status) != 0)
        error = QStringLiteral("Cannot look at the data folder \"%1\": %2").arg(data_folder, system_reason(errno));
    else
        error = held_folder_refusal(data_folder, status);
    if (!error.isEmpty()) {
        ::close(folder);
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
