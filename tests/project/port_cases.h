#pragma once

#include "project/port_name.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// Ports a project record may name, each with what its device is: a pseudo-terminal (a virtual
// serial port) and a by-id style link to it, which are serial ports; the system's own
// terminals, /dev/null and a plain file in /dev/shm (where every user may make one), which are
// not; and a port that is not there (a board that is not plugged in). The system's terminals
// are listed only where the machine has them.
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
        if (m_slave < 0 || !m_shm.isValid() || !made.open(QIODevice::WriteOnly) || !QFile::link(pty, link))
            return;
        m_cases = {
            {pty, t_port_state::serial_port},
            {link, t_port_state::serial_port},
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
    std::vector<t_case> m_cases;
};
