#pragma once

#include "project/port_name.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

// A pseudo-terminal that is a session's controlling terminal, as a shell's /dev/pts/N is: a
// child in a session of its own opens it and holds it until the object goes. Empty path when
// it could not be made.
class t_session_terminal
{
public:
    t_session_terminal()
    {
        int ready[2] = {-1, -1};
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::pipe(ready) != 0
            || ::pipe(m_hold) != 0)
            return;
        const QByteArray path = ::ptsname(m_master);
        m_child = ::fork();
        if (m_child == 0) {
            // Only what may be called between fork and exit: a new session, whose first terminal
            // opened becomes its controlling terminal, then a wait for the end of the hold pipe.
            ::close(ready[0]);
            ::close(m_hold[1]);
            const int terminal = ::setsid() < 0 ? -1 : ::open(path.constData(), O_RDWR);
            const bool held = terminal >= 0 && ::ioctl(terminal, TIOCSCTTY, 0) == 0;
            const char answer = held ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char end = 0;
            (void)!::read(m_hold[0], &end, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_hold[0]);
        m_hold[0] = -1;
        char answer = 0;
        if (m_child > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y')
            m_path = QString::fromLocal8Bit(path);
        ::close(ready[0]);
    }
    ~t_session_terminal()
    {
        if (m_hold[1] >= 0)
            ::close(m_hold[1]); // the child ends
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        if (m_hold[0] >= 0)
            ::close(m_hold[0]);
        if (m_master >= 0)
            ::close(m_master);
    }
    t_session_terminal(const t_session_terminal &) = delete;
    t_session_terminal &operator=(const t_session_terminal &) = delete;

    const QString &path() const { return m_path; }

private:
    int m_master = -1;
    int m_hold[2] = {-1, -1};
    pid_t m_child = -1;
    QString m_path;
};

// Sees every open of a file from its making on, by whatever process: the kernel reports an open
// to the watch before the open returns, so what a call opened is known once it returns. A
// pseudo-terminal's slave side is the test's own, so nothing else opens it meanwhile.
class t_open_watch
{
public:
    explicit t_open_watch(const QString &path)
    {
        m_events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_events >= 0 && ::inotify_add_watch(m_events, QFile::encodeName(path).constData(), IN_OPEN) < 0) {
            ::close(m_events);
            m_events = -1;
        }
    }
    ~t_open_watch()
    {
        if (m_events >= 0)
            ::close(m_events);
    }
    t_open_watch(const t_open_watch &) = delete;
    t_open_watch &operator=(const t_open_watch &) = delete;

    bool watching() const { return m_events >= 0; }
    // Whether the file was opened since the last question (or the watch's start).
    bool opened()
    {
        alignas(inotify_event) char events[4096];
        bool seen = false;
        ssize_t length = 0;
        while ((length = ::read(m_events, events, sizeof events)) > 0) {
            for (const char *at = events; at < events + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                seen = seen || (event->mask & IN_OPEN) != 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

private:
    int m_events = -1;
};

// Ports a project record may name, each with what its device is: a pseudo-terminal (a virtual
// serial port) and a by-id style link to it, which are serial ports; the system's own
// terminals, a pseudo-terminal that is a session's controlling terminal (a shell's), /dev/null
// and a plain file in /dev/shm (where every user may make one), which are not; and a port that
// is not there (a board that is not plugged in). The system's terminals are listed only where
// the machine has them. Where the machine cannot make them (no pseudo-terminals, no session of
// a child's own), there are none and missing() says what was lacking.
class t_port_cases
{
public:
    struct t_case
    {
        QString name;
        t_port_state state;
    };

    t_port_cases()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            m_missing = QStringLiteral("no pseudo-terminal can be made here");
            return;
        }
        const QString pty = QFile::decodeName(::ptsname(m_master));
        // The test holds the terminal's other side open, as a program behind a virtual port does.
        m_slave = ::open(QFile::encodeName(pty).constData(), O_RDWR | O_NOCTTY);
        QFile made(m_shm.filePath(QStringLiteral("ttyACM0")));
        const QString link = m_shm.filePath(QStringLiteral("usb-Board_0123-if00"));
        if (m_slave < 0 || !m_shm.isValid() || !made.open(QIODevice::WriteOnly) || !QFile::link(pty, link)) {
            m_missing = QStringLiteral("the pseudo-terminal's side, a file or a link in /dev/shm cannot be made here");
            return;
        }
        if (m_session.path().isEmpty()) {
            m_missing = QStringLiteral("no pseudo-terminal can be made the controlling terminal of a session here");
            return;
        }
        m_cases = {
            {pty, t_port_state::serial_port},
            {link, t_port_state::serial_port},
            {m_session.path(), t_port_state::not_a_serial_port},
            {QStringLiteral("/dev/null"), t_port_state::not_a_serial_port},
            {made.fileName(), t_port_state::not_a_serial_port},
            {QStringLiteral("/dev/ttyQBXABSENT7"), t_port_state::not_opened},
        };
        for (const char *system : {"/dev/tty", "/dev/console", "/dev/ptmx", "/dev/tty0", "/dev/tty1", "/dev/tty63"}) {
            const QString device = QString::fromLatin1(system);
            if (QFileInfo::exists(device))
                m_cases.push_back({device, t_port_state::not_a_serial_port});
        }
    }
    ~t_port_cases()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    t_port_cases(const t_port_cases &) = delete;
    t_port_cases &operator=(const t_port_cases &) = delete;

    // Empty when the fixtures could not be made.
    const std::vector<t_case> &cases() const { return m_cases; }
    // What the machine lacked for them; empty when they were made.
    std::string missing() const { return m_missing.toStdString(); }

private:
    int m_master = -1;
    int m_slave = -1;
    QTemporaryDir m_shm{QStringLiteral("/dev/shm/qbx-ports-XXXXXX")};
    t_session_terminal m_session;
    std::vector<t_case> m_cases;
    QString m_missing;
};
