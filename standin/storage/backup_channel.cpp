#include "backup_channel.h"

#include "data_folder_trust.h"
#include "private_files.h"

#include "tables/path_trust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace standin {
namespace {

const char socket_file_name[] = "standin.backup";
constexpr char copy_request[] = "copy\n";
using t_clock = std::chrono::steady_clock;

// How long either side waits for the other to take or send the copy's next bytes.
constexpr std::chrono::seconds patience{120};
// How long the server waits for a request once a process connected.
constexpr int request_patience_ms = 5000;
// How long a stopping server goes on sending a copy before it closes the connection.
constexpr std::chrono::seconds stop_grace{5};
// How long the listener waits before it tries again to take a connection it could not take
// (no descriptor or memory left for it).
constexpr int accept_pause_ms = 1000;
// How many requests the server answers at once; more are refused until one is done.
constexpr std::size_t most_answers_at_once = 4;
constexpr qsizetype longest_answer_line = 4096;

QString system_reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The backup socket of a data folder, reached through the folder opened here (held open as
// long as this object): the socket in the folder looked at, whatever takes the folder's name
// meanwhile, and at an address of its own length however long the folder's path. Where /proc
// is missing, through the socket file's path.
class t_socket_address
{
public:
    t_socket_address() = default;
    ~t_socket_address()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    t_socket_address(const t_socket_address &) = delete;
    t_socket_address &operator=(const t_socket_address &) = delete;

    bool make(const QString &data_folder, QString &error)
    {
        m_folder = ::open(QFile::encodeName(data_folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0 || ::fstat(m_folder, &m_status) != 0) {
            error = errno == ENOENT || errno == ENOTDIR
                        ? QStringLiteral("There is no data folder \"%1\".").arg(data_folder)
                        : QStringLiteral("Cannot open the data folder \"%1\": %2").arg(data_folder, system_reason());
            return false;
        }
        const QByteArray through = "/proc/self/fd/" + QByteArray::number(m_folder);
        struct stat reached{};
        QByteArray path = QFile::encodeName(backup_socket_path(data_folder));
        if (::stat(through.constData(), &reached) == 0 && reached.st_dev == m_status.st_dev
            && reached.st_ino == m_status.st_ino)
            path = through + '/' + socket_file_name;
        if (std::size_t(path.size()) >= sizeof m_address.sun_path) {
            error = QStringLiteral("The path of the backup socket %1 is too long for a socket address (%2 bytes, at "
                                   "most %3), and it cannot be reached through /proc either.")
                        .arg(backup_socket_path(data_folder))
                        .arg(path.size())
                        .arg(sizeof m_address.sun_path - 1);
            return false;
        }
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, path.constData(), std::size_t(path.size()) + 1);
        return true;
    }

    // The folder as it was opened.
    const struct stat &folder() const { return m_status; }
    const sockaddr *address() const { return reinterpret_cast<const sockaddr *>(&m_address); }
    socklen_t length() const { return sizeof m_address; }

private:
    int m_folder = -1;
    struct stat m_status{};
    sockaddr_un m_address{};
};

void set_patience(int descriptor)
{
    const timeval limit{patience.count(), 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// When a side gives up sending to the other: when the other takes nothing for the patience
// and, once `stop` is readable (the server stops), at the end of the stop's grace however
// fast it takes. A limit without a stop (-1) is only patient.
class t_send_limit
{
public:
    explicit t_send_limit(int stop) : m_stop(stop) {}

    // Waits until `connection` takes bytes again; false, with why in reason(), when it is
    // time to give up.
    bool wait(int connection)
    {
        const auto patient_until = t_clock::now() + patience;
        for (;;) {
            const auto now = t_clock::now();
            const auto until = m_cut_off ? std::min(patient_until, *m_cut_off) : patient_until;
            if (now >= until) {
                m_reason = m_cut_off && *m_cut_off <= patient_until
                               ? QStringLiteral("the server stopped, and the copy was not sent within %1 seconds "
                                                "after")
                                     .arg(stop_grace.count())
                               : QStringLiteral("the other side took nothing for %1 seconds").arg(patience.count());
                return false;
            }
            pollfd watched[2] = {{connection, POLLOUT, 0}, {m_cut_off ? -1 : m_stop, POLLIN, 0}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
            const int ready = ::poll(watched, 2, int(left));
            if (ready < 0 && errno != EINTR) {
                m_reason = system_reason();
                return false;
            }
            if (ready > 0 && watched[1].revents != 0)
                m_cut_off = now + stop_grace;
            else if (ready > 0)
                return true;
        }
    }

    // Why the sending failed, when it was not for the limit.
    void fail(const QString &reason)
    {
        if (m_reason.isEmpty())
            m_reason = reason;
    }
    const QString &reason() const { return m_reason; }

private:
    int m_stop;
    std::optional<t_clock::time_point> m_cut_off;
    QString m_reason;
};

// Sends all of `bytes`; false, with why in the limit's reason(), when they did not go.
bool send_all(int connection, const char *bytes, qsizetype length, t_send_limit &limit)
{
    while (length > 0) {
        const ssize_t sent = ::send(connection, bytes, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && limit.wait(connection))))
            continue;
        if (sent <= 0) {
            limit.fail(system_reason()); // unless the limit said why already
            return false;
        }
        bytes += sent;
        length -= sent;
    }
    return true;
}

// Sends the whole file open as `file`, a block at a time.
bool send_file(int connection, int file, qint64 size, t_send_limit &limit)
{
    QByteArray block(qint64(1) << 20, Qt::Uninitialized);
    for (qint64 offset = 0; offset < size;) {
        const ssize_t got = ::pread(file, block.data(), size_t(qMin<qint64>(block.size(), size - offset)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            limit.fail(got < 0 ? system_reason() : QStringLiteral("the copy is shorter than it was"));
            return false;
        }
        if (!send_all(connection, block.constData(), got, limit))
            return false;
        offset += got;
    }
    return true;
}

// The first line the peer sends, up to `longest` bytes; empty when none arrives whole.
QByteArray read_line(int descriptor, qsizetype longest)
{
    QByteArray line;
    char next = 0;
    while (line.size() < longest) {
        const ssize_t got = ::recv(descriptor, &next, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        if (next == '\n')
            return line;
        line.append(next);
    }
    return {};
}

// The request line a connected process sends within the request's patience, up to `longest`
// bytes; none when it sends no whole line in time, or when `stop` becomes readable.
std::optional<QByteArray> read_request(int connection, int stop, qsizetype longest)
{
    QByteArray line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(request_patience_ms);
    while (line.size() < longest) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watched[2] = {{connection, POLLIN, 0}, {stop, POLLIN, 0}};
        const int ready = left.count() > 0 ? ::poll(watched, 2, int(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || watched[1].revents != 0)
            return std::nullopt;
        char next = 0;
        const ssize_t got = ::recv(connection, &next, 1, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return std::nullopt;
        if (next == '\n')
            return line;
        line.append(next);
    }
    return std::nullopt;
}

std::optional<ucred> peer_of(int descriptor)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return std::nullopt;
    return peer;
}

// Receives the copy's `size` bytes into a new file of the user alone and, once all of it is
// there and synced, gives it the name `file` (never replacing one).
bool receive_copy(int connection, qint64 size, const QString &file, QString &error)
{
    const QString partial = file + QStringLiteral(".partial-") + QString::number(::getpid());
    const QByteArray partial_name = QFile::encodeName(partial);
    const int target = open_private_file(AT_FDCWD, partial_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (target < 0) {
        error = QStringLiteral("Cannot make %1: %2").arg(partial, system_reason());
        return false;
    }
    QByteArray block(64 * 1024, '\0');
    QByteArray first;
    qint64 left = size;
    bool whole = true;
    QString unwritten; // why the copy could not be written here
    while (left > 0 && whole) {
        const ssize_t got = ::recv(connection, block.data(), size_t(std::min<qint64>(left, block.size())), 0);
        if (got < 0 && errno == EINTR)
            continue;
        whole = got > 0;
        if (whole && ::write(target, block.constData(), size_t(got)) != got) {
            unwritten = system_reason();
            whole = false;
        }
        if (whole && first.size() < 16)
            first.append(block.constData(), qsizetype(std::min<qint64>(got, 16 - first.size())));
        left -= got;
    }
    if (whole && ::fsync(target) != 0) {
        unwritten = system_reason();
        whole = false;
    }
    ::close(target);
    if (!unwritten.isEmpty()) {
        error = QStringLiteral("Cannot write the copy to %1: %2").arg(partial, unwritten);
    } else if (!whole || !first.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        error = QStringLiteral("The copy did not arrive whole.");
    } else if (::link(partial_name.constData(), QFile::encodeName(file).constData()) != 0) {
        error = QStringLiteral("Cannot name the copy %1: %2").arg(file, system_reason());
    } else {
        ::unlink(partial_name.constData());
        return true;
    }
    ::unlink(partial_name.constData());
    return false;
}

} // namespace

QString backup_socket_path(const QString &data_folder)
{
    return data_folder + QLatin1Char('/') + QLatin1String(socket_file_name);
}

std::unique_ptr<t_backup_listener> t_backup_listener::start(const QString &data_folder, t_copy copy, t_log log,
                                                            QString &error)
{
    const QString path = backup_socket_path(data_folder);
    const QByteArray name = QFile::encodeName(path);
    t_socket_address address;
    if (!address.make(data_folder, error))
        return nullptr;
    struct stat found{};
    if (::lstat(name.constData(), &found) == 0) {
        if (!S_ISSOCK(found.st_mode)) {
            error = QStringLiteral("%1 is in the way of the server's backup socket: it is no socket. Remove it.").arg(path);
            return nullptr;
        }
        // A socket a killed server left: the folder's lock says no server listens on it.
        ::unlink(name.constData());
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int stop[2] = {-1, -1};
    if (listener < 0 || ::bind(listener, address.address(), address.length()) != 0 || !make_private(path)
        || ::listen(listener, 16) != 0 || ::lstat(name.constData(), &found) != 0 || ::pipe2(stop, O_CLOEXEC) != 0) {
        error = QStringLiteral("Cannot listen for backup requests on %1: %2").arg(path, system_reason());
        if (listener >= 0)
            ::close(listener);
        return nullptr;
    }
    auto listening = std::unique_ptr<t_backup_listener>(
        new t_backup_listener(path, listener, stop[0], stop[1], std::move(copy), std::move(log)));
    listening->m_socket_device = found.st_dev;
    listening->m_socket_inode = found.st_ino;
    listening->m_thread = std::thread([listener = listening.get()] { listener->serve(); });
    return listening;
}

t_backup_listener::t_backup_listener(QString socket_path, int listener, int stop_read, int stop_write, t_copy copy,
                                     t_log log)
    : m_socket_path(std::move(socket_path))
    , m_listener(listener)
    , m_stop_read(stop_read)
    , m_stop_write(stop_write)
    , m_copy(std::move(copy))
    , m_log(std::move(log))
{}

t_backup_listener::~t_backup_listener()
{
    const char stop = 's';
    while (::write(m_stop_write, &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    for (t_answer &answer : m_answers)
        answer.thread.join();
    // The socket goes with the server, unless another file took its name meanwhile.
    const QByteArray name = QFile::encodeName(m_socket_path);
    struct stat status{};
    if (::lstat(name.constData(), &status) == 0 && status.st_dev == m_socket_device && status.st_ino == m_socket_inode)
        ::unlink(name.constData());
    ::close(m_listener);
    ::close(m_stop_read);
    ::close(m_stop_write);
}

void t_backup_listener::serve()
{
    ::pthread_setname_np(::pthread_self(), "standin backup");
    pollfd watched[2] = {{m_listener, POLLIN, 0}, {m_stop_read, POLLIN, 0}};
    bool failing = false;
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        forget_answered();
        if (connection >= 0) {
            if (failing && m_log)
                m_log(QStringLiteral("Takes backup requests again."));
            failing = false;
            take(connection);
            continue;
        }
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
            continue;
        // The connection stays waiting: tried again at once, it would keep this thread busy
        // for as long as the want lasts.
        if (!failing && m_log)
            m_log(QStringLiteral("Cannot take a backup request: %1; the server tries again every %2 ms while it "
                                 "cannot.")
                      .arg(system_reason())
                      .arg(accept_pause_ms));
        failing = true;
        pollfd stop{m_stop_read, POLLIN, 0};
        if (::poll(&stop, 1, accept_pause_ms) > 0)
            return;
    }
}

void t_backup_listener::forget_answered()
{
    for (auto answer = m_answers.begin(); answer != m_answers.end();) {
        if (!*answer->done) {
            ++answer;
            continue;
        }
        answer->thread.join();
        answer = m_answers.erase(answer);
    }
}

void t_backup_listener::take(int connection)
{
    // The asking process is looked at before anything it sent is read.
    const std::optional<ucred> peer = peer_of(connection);
    if (!peer) {
        ::close(connection);
        return;
    }
    const QString who = QStringLiteral("process %1 of user %2").arg(peer->pid).arg(peer->uid);
    if (peer->uid != ::geteuid() && peer->uid != 0)
        refuse(connection, who, QStringLiteral("only the user the server runs as, and root, may ask it for a copy."));
    else if (m_answers.size() >= most_answers_at_once)
        refuse(connection, who,
               QStringLiteral("the server is making %1 copies already; ask again when one is done.").arg(m_answers.size()));
    else {
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_answers.push_back({std::thread([this, connection, who, done] {
                                 answer(connection, who);
                                 ::close(connection);
                                 *done = true;
                             }),
                             done});
        return;
    }
    ::close(connection);
}

void t_backup_listener::refuse(int connection, const QString &who, const QString &reason) const
{
    const QByteArray line = "error " + reason.toUtf8() + '\n';
    t_send_limit limit(m_stop_read);
    send_all(connection, line.constData(), line.size(), limit);
    if (m_log)
        m_log(QStringLiteral("Refused %1 a copy of the database: %2").arg(who, reason));
}

void t_backup_listener::answer(int connection, const QString &who)
{
    const std::optional<QByteArray> request = read_request(connection, m_stop_read, sizeof copy_request);
    if (!request) {
        if (m_log)
            m_log(QStringLiteral("No request for a copy came whole from %1 within %2 seconds; its connection is closed.")
                      .arg(who)
                      .arg(request_patience_ms / 1000));
        return;
    }
    if (*request + '\n' != QByteArray(copy_request)) {
        refuse(connection, who, QStringLiteral("the request is not one this server knows."));
        return;
    }
    QString error;
    const int copy = m_copy(error);
    struct stat status{};
    if (copy < 0 || ::fstat(copy, &status) != 0) {
        if (copy >= 0) {
            error = QStringLiteral("Cannot read the copy of the database: %1").arg(system_reason());
            ::close(copy);
        }
        refuse(connection, who, error);
        return;
    }
    const QByteArray head = "ok " + QByteArray::number(qint64(status.st_size)) + '\n';
    t_send_limit limit(m_stop_read);
    const bool sent = send_all(connection, head.constData(), head.size(), limit)
                      && send_file(connection, copy, status.st_size, limit);
    ::close(copy);
    if (m_log)
        m_log(sent ? QStringLiteral("Sent a copy of the database (%1 bytes) to %2.").arg(qint64(status.st_size)).arg(who)
                   : QStringLiteral("Could not send a copy of the database to %1: %2").arg(who, limit.reason()));
}

bool request_backup(const QString &data_folder, const QString &file, QString &message)
{
    t_socket_address address;
    if (!address.make(data_folder, message))
        return false;
    message = backup_source_refusal(data_folder, address.folder());
    if (!message.isEmpty())
        return false;
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
        message = QStringLiteral("%1 exists already; a backup does not replace a file.").arg(file);
        return false;
    }
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0 || ::connect(connection, address.address(), address.length()) != 0) {
        if (errno == EACCES || errno == EPERM)
            message = QStringLiteral("This user (id %1) cannot reach the server of the data folder \"%2\": only the "
                                     "user the server runs as, and root, may ask it for a copy.")
                          .arg(::geteuid())
                          .arg(data_folder);
        else
            message = QStringLiteral("No server runs on the data folder \"%1\" (%2); while none runs, copy its files "
                                     "instead.")
                          .arg(data_folder, system_reason());
        if (connection >= 0)
            ::close(connection);
        return false;
    }
    set_patience(connection);
    bool done = false;
    // The server of a data folder runs as the folder's owner: nobody else's process is asked.
    const uid_t owner = address.folder().st_uid;
    const std::optional<ucred> server = peer_of(connection);
    if (!server || server->uid != owner) {
        message = QStringLiteral("The process that answers for the data folder \"%1\" is not its server: it runs "
                                 "as %2, and the folder is the user %3's. No copy is taken from it.")
                      .arg(data_folder,
                           server ? QStringLiteral("the user %1").arg(user_name(server->uid))
                                  : QStringLiteral("an unknown user"),
                           user_name(owner));
    } else {
        // A server that refuses may have answered and closed before the request went whole:
        // its answer is read all the same.
        t_send_limit limit(-1);
        const bool asked = send_all(connection, copy_request, qsizetype(sizeof copy_request - 1), limit);
        const QByteArray answer = read_line(connection, longest_answer_line);
        bool number = false;
        const qint64 size = answer.startsWith("ok ") ? answer.mid(3).toLongLong(&number) : -1;
        if (answer.startsWith("error "))
            message = QStringLiteral("The server refused the copy: %1").arg(QString::fromUtf8(answer.mid(6)));
        else if (!asked)
            message = QStringLiteral("Cannot ask the server of the data folder \"%1\": %2").arg(data_folder, limit.reason());
        else if (!number || size <= 0)
            message = QStringLiteral("The server of the data folder \"%1\" gave no copy.").arg(data_folder);
        else if ((done = receive_copy(connection, size, file, message)))
            message = QStringLiteral("Wrote a copy of the database of the data folder \"%1\" (served by the user %2) "
                                     "to %3 (%4 bytes); keep it with a copy of %5.")
                          .arg(data_folder, user_name(owner), file)
                          .arg(size)
                          .arg(QDir(data_folder).filePath(QStringLiteral("members")));
    }
    ::close(connection);
    return done;
}

} // namespace standin
