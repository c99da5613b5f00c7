/*
 * Lets a running server hand a copy of its database to another process over a local stream socket
 * in the Linux abstract namespace, named from the data folder's device and inode. start binds the
 * socket and starts a thread running serve, which polls the listening socket and a stop pipe and
 * answers one connection at a time. answer checks the peer's credentials, reads the request line,
 * calls the copy callback and sends "ok SIZE\n" followed by the bytes. request_backup checks the
 * folder and the target name, checks the server's user, sends the request, parses the answer and
 * lets receive_copy write a partial file that is linked to its final name. The destructor writes
 * to the stop pipe so that serve returns before any descriptor is closed.
 */
#include "backup_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace standin {
namespace {

// sizeof counts the terminating NUL, so answer reads at most 6 bytes: "copy" and its newline fit,
// and any longer line comes back empty.
constexpr char copy_request[] = "copy\n";
// How long either side waits for the other's next bytes.
constexpr int patience_seconds = 120;
// Keeps a peer that never sends a newline from holding the client in read_line without bound; "ok
// " and a 64-bit size fit well inside it.
constexpr qsizetype longest_answer_line = 4096;

QString system_reason()
{
    // Reads errno when called, so it must come before any other system call that could change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool folder_status(const QString &data_folder, struct stat &status, QString &error)
{
    // stat follows links; only a directory counts, and callers use its st_dev, st_ino and st_uid.
    if (::stat(QFile::encodeName(data_folder).constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return true;
    error = QStringLiteral("There is no data folder \"%1\".").arg(data_folder);
    return false;
}

sockaddr_un socket_address(const QByteArray &name, socklen_t &length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name starts with a zero byte (abstract namespace) and gets no terminator; it is at most
    // 55 bytes, within sun_path.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // In the abstract namespace every byte within the length is part of the name, so the length
    // stops exactly at the name's end.
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()));
    return address;
}

void set_patience(int descriptor)
{
    // A stalled peer makes send or recv fail after 120 seconds, so send_all, read_line and
    // receive_copy return failure.
    const timeval limit{patience_seconds, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool send_all(int descriptor, const char *bytes, qsizetype length)
{
    while (length > 0) {
        // With MSG_NOSIGNAL a closed peer gives an EPIPE error rather than a SIGPIPE that would
        // end the process.
        const ssize_t sent = ::send(descriptor, bytes, size_t(length), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= sent;
    }
    return true;
}

// The first line the peer sends, up to `longest` bytes; empty when none arrives whole.
QByteArray read_line(int descriptor, qsizetype longest)
{
    QByteArray line;
    char next = 0;
    while (line.size() < longest) {
        // One byte at a time, so nothing past the newline is consumed: the copy's bytes after "ok
        // N\n" stay in the socket for receive_copy.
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

std::optional<ucred> peer_of(int descriptor)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    // SO_PEERCRED gives the pid and uid of the process at the other end.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return std::nullopt;
    return peer;
}

// Receives the copy's `size` bytes into a new file of the user alone and, once all of it is
// there and synced, gives it the name `file` (never replacing one).
bool receive_copy(int connection, qint64 size, const QString &file, QString &error)
{
    // E.g. "backup.db.partial-4321"; the pid keeps two runs from clashing.
    const QString partial = file + QStringLiteral(".partial-") + QString::number(::getpid());
    const QByteArray partial_name = QFile::encodeName(partial);
    // O_EXCL with O_NOFOLLOW fails when anything, a link included, already has the name; mode 0600
    // makes it the user's alone.
    const int target = ::open(partial_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (target < 0) {
        error = QStringLiteral("Cannot make %1: %2").arg(partial, system_reason());
        return false;
    }
    QByteArray block(64 * 1024, '\0');
    QByteArray first;
    qint64 left = size;
    bool whole = true;
    while (left > 0 && whole) {
        // Asks for no more than remains, so bytes past the announced size are never read.
        const ssize_t got = ::recv(connection, block.data(), size_t(std::min<qint64>(left, block.size())), 0);
        if (got < 0 && errno == EINTR)
            continue;
        // A short write counts as failure like a failed recv, ending the loop.
        whole = got > 0 && ::write(target, block.constData(), size_t(got)) == got;
        // Keeps the first 16 bytes for the header check; e.g. receives of 10 and 10 bytes add 10,
        // then 6.
        if (whole && first.size() < 16)
            first.append(block.constData(), qsizetype(std::min<qint64>(got, 16 - first.size())));
        left -= got;
    }
    // Synced before it gets its name, so the final name never shows unsynced data.
    whole = whole && ::fsync(target) == 0;
    ::close(target);
    // The literal keeps its embedded zero, making the 16-byte header SQLite writes at the start of
    // every database file.
    if (!whole || !first.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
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

QByteArray backup_socket_name(const QString &data_folder, QString &error)
{
    struct stat status{};
    if (!folder_status(data_folder, status, error))
        return {};
    // Any path to the same folder gives the same name. E.g. device 0x803, inode 0x1a2b gives
    // "\0nuvel_standin-backup-803-1a2b".
    return QByteArray(1, '\0')
           + QStringLiteral("nuvel_standin-backup-%1-%2")
                 .arg(qulonglong(status.st_dev), 0, 16)
                 .arg(qulonglong(status.st_ino), 0, 16)
                 .toLatin1();
}

std::unique_ptr<t_backup_listener> t_backup_listener::start(const QString &data_folder, t_copy copy, t_log log,
                                                            QString &error)
{
    struct stat status{};
    const QByteArray name = backup_socket_name(data_folder, error);
    // A second stat, as backup_socket_name does not hand back the owner's uid.
    if (name.isEmpty() || !folder_status(data_folder, status, error))
        return nullptr;
    socklen_t length = 0;
    const sockaddr_un address = socket_address(name, length);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int stop[2] = {-1, -1};
    // bind fails while another socket holds the same name; an abstract name goes away when its
    // socket closes, leaving no file to clean up.
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), length) != 0
        || ::listen(listener, 4) != 0 || ::pipe2(stop, O_CLOEXEC) != 0) {
        error = QStringLiteral("Cannot listen for backup requests for the data folder \"%1\": %2")
                    .arg(data_folder, system_reason());
        if (listener >= 0)
            ::close(listener);
        return nullptr;
    }
    // The object now owns the listening socket and both pipe ends.
    return std::unique_ptr<t_backup_listener>(
        new t_backup_listener(listener, stop[0], stop[1], status.st_uid, std::move(copy), std::move(log)));
}

t_backup_listener::t_backup_listener(int listener, int stop_read, int stop_write, uid_t owner, t_copy copy, t_log log)
    : m_listener(listener)
    , m_stop_read(stop_read)
    , m_stop_write(stop_write)
    , m_owner(owner)
    , m_copy(std::move(copy))
    , m_log(std::move(log))
    , m_thread([this] { serve(); })
{}

t_backup_listener::~t_backup_listener()
{
    const char stop = 's';
    // One byte wakes poll in serve; joining before the closes keeps serve from polling a closed
    // descriptor.
    while (::write(m_stop_write, &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    ::close(m_listener);
    ::close(m_stop_read);
    ::close(m_stop_write);
}

void t_backup_listener::serve()
{
    pollfd watched[2] = {{m_listener, POLLIN, 0}, {m_stop_read, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before accept, so a stop request wins over a waiting connection; POLLHUP or
        // POLLERR on the pipe also end the loop.
        if (watched[1].revents != 0)
            return;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            // Connections are answered in turn, so a slow client delays the next by up to the
            // patience.
            answer(connection);
            ::close(connection);
        }
    }
}

void t_backup_listener::answer(int connection)
{
    const std::optional<ucred> peer = peer_of(connection);
    // Without credentials the connection is closed with no answer.
    if (!peer)
        return;
    set_patience(connection);
    const QString who = QStringLiteral("process %1 of user %2").arg(peer->pid).arg(peer->uid);
    const auto refuse = [&](const QString &reason) {
        const QByteArray line = "error " + reason.toUtf8() + '\n';
        send_all(connection, line.constData(), line.size());
        if (m_log)
            m_log(QStringLiteral("Refused %1 a copy of the database: %2").arg(who, reason));
    };
    // The request is read before any answer, so that the asking program has sent it whole when
    // a refusal comes and reads the refusal rather than failing to send.
    const QByteArray request = read_line(connection, sizeof copy_request);
    // m_owner is the folder owner's uid, from start.
    if (peer->uid != ::geteuid() && peer->uid != m_owner) {
        refuse(QStringLiteral("only the owner of the data folder may ask its server for a copy."));
        return;
    }
    // E.g. "copy" becomes "copy\n" and matches; a read that timed out or overran gives "\n" and is
    // refused.
    if (request + '\n' != QByteArray(copy_request)) {
        refuse(QStringLiteral("the request is not one this server knows."));
        return;
    }
    QByteArray bytes;
    QString error;
    // Runs the callback on the listener thread; it fills either bytes or error.
    if (!m_copy(bytes, error)) {
        refuse(error);
        return;
    }
    const QByteArray head = "ok " + QByteArray::number(bytes.size()) + '\n';
    const bool sent = send_all(connection, head.constData(), head.size())
                      && send_all(connection, bytes.constData(), bytes.size());
    if (m_log)
        m_log(sent ? QStringLiteral("Sent a copy of the database (%1 bytes) to %2.").arg(bytes.size()).arg(who)
                   : QStringLiteral("Could not send a copy of the database to %1: %2").arg(who, system_reason()));
}

bool request_backup(const QString &data_folder, const QString &file, QString &message)
{
    struct stat folder{};
    const QByteArray name = backup_socket_name(data_folder, message);
    if (name.isEmpty() || !folder_status(data_folder, folder, message))
        return false;
    // Fails before contacting the server; isSymLink catches a dangling link, for which exists is
    // false.
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
        message = QStringLiteral("%1 exists already; a backup does not replace a file.").arg(file);
        return false;
    }
    socklen_t length = 0;
    const sockaddr_un address = socket_address(name, length);
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0 || ::connect(connection, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        message = QStringLiteral("No server runs on the data folder \"%1\" (%2); while none runs, copy its files "
                                 "instead.")
                      .arg(data_folder, system_reason());
        if (connection >= 0)
            ::close(connection);
        return false;
    }
    set_patience(connection);
    bool done = false;
    const std::optional<ucred> server = peer_of(connection);
    // The server must run as this user's real uid or as the folder's owner.
    if (!server || (server->uid != ::getuid() && server->uid != folder.st_uid)) {
        message = QStringLiteral("The process that answers for the data folder \"%1\" is not its server: it runs for "
                                 "another user.")
                      .arg(data_folder);
    } else {
        // A server that refuses may have answered and closed before the request went whole:
        // its answer is read all the same.
        const bool asked = send_all(connection, copy_request, qsizetype(sizeof copy_request - 1));
        const QString send_failure = asked ? QString() : system_reason();
        // Read even when the send failed, as the comment above explains.
        const QByteArray answer = read_line(connection, longest_answer_line);
        bool number = false;
        // E.g. "ok 4096" gives 4096; any other answer gives -1.
        const qint64 size = answer.startsWith("ok ") ? answer.mid(3).toLongLong(&number) : -1;
        // A server's refusal is reported before a failed send, since it says why.
        if (answer.startsWith("error "))
            message = QStringLiteral("The server refused the copy: %1").arg(QString::fromUtf8(answer.mid(6)));
        else if (!asked)
            message = QStringLiteral("Cannot ask the server of the data folder \"%1\": %2").arg(data_folder, send_failure);
        else if (!number || size <= 0)
            message = QStringLiteral("The server of the data folder \"%1\" gave no copy.").arg(data_folder);
        else if ((done = receive_copy(connection, size, file, message)))
            message = QStringLiteral("Wrote a copy of the database of the data folder \"%1\" to %2 (%3 bytes); keep it "
                                     "with a copy of %4.")
                          .arg(data_folder, file)
                          .arg(size)
                          .arg(QDir(data_folder).filePath(QStringLiteral("members")));
    }
    ::close(connection);
    return done;
}

} // namespace standin
