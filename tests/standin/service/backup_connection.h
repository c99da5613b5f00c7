#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A test's own connection to the backup socket of a server, for what
// nuvel_standin --backup never does: send nothing, or stop reading.

// A connection to the socket at `socket_path` (standin::backup_socket_path, or another name
// of the same socket); -1 when none is made.
inline int backup_connection(const QString &socket_path)
{
    const QByteArray path = QFile::encodeName(socket_path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return descriptor;
    ::close(descriptor);
    return -1;
}

// Asks for a copy on `connection` and reads the server's first line, without its line feed,
// byte by byte so that nothing after it is taken; empty when none comes whole within minutes.
inline QByteArray ask_for_copy(int connection)
{
    static const char request[] = "copy\n";
    if (::send(connection, request, sizeof request - 1, MSG_NOSIGNAL) != ssize_t(sizeof request - 1))
        return {};
    QByteArray line;
    pollfd watched{connection, POLLIN, 0};
    char next = 0;
    while (::poll(&watched, 1, 120000) == 1 && ::recv(connection, &next, 1, 0) == 1) {
        if (next == '\n')
            return line;
        line.append(next);
    }
    return {};
}
