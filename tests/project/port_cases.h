#pragma once

#include "project/port_name.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <vector>

#include <fcntl.h>
#include <stdlib.h>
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

// Ports a project record may name, each with what its device is: a pseudo-terminal (a virtual
// serial port) and a by-id style link to it, which are serial ports; the system's own
// terminals, a pseudo-terminal that is a session's controlling terminal (a shell's), /dev/null
// and a plain file in /dev/shm (where every user may make one), which are not; and a port that
// is not there (a board that is not plugged in). The system's terminals are listed only where
// the machine has them.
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
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const QString pty = QFile::decodeName(::ptsname(m_master));
        // The test holds the terminal's other side open, as a program behind a virtual port does.
        m_slave = ::open(QFile::encodeName(pty).constData(), O_RDWR | O_NOCTTY);
        QFile made(m_shm.filePath(QStringLiteral("ttyACM0")));
        const QString link = m_shm.filePath(QStringLiteral("usb-Board_0123-if00"));
        if (m_slave < 0 || !m_shm.isValid() || !made.open(QIODevice::WriteOnly) || !QFile::link(pty, link)
            || m_session.path().isEmpty())
            return;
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

private:
    int m_master = -1;
    int m_slave = -1;
    QTemporaryDir m_shm{QStringLiteral("/dev/shm/qbx-ports-XXXXXX")};
    t_session_terminal m_session;
    std::vector<t_case> m_cases;
};
