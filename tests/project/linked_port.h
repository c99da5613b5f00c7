#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// A virtual serial port behind a lasting name, as /dev/serial/by-id names a board: a
// pseudo-terminal whose other side the test holds open, and a link to it in /dev/shm (under
// /dev, where a test may make one). Empty paths when it could not be made.
class t_linked_port
{
public:
    t_linked_port()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || !m_shm.isValid())
            return;
        const QString device = QFile::decodeName(::ptsname(m_master));
        const QString link = m_shm.filePath(QStringLiteral("usb-Board_0123-if00"));
        if (!QFile::link(device, link))
            return;
        m_device = device;
        m_link = link;
    }
    ~t_linked_port()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    t_linked_port(const t_linked_port &) = delete;
    t_linked_port &operator=(const t_linked_port &) = delete;

    // The pseudo-terminal, /dev/pts/N.
    const QString &device() const { return m_device; }
    // The link that leads to it, the name a user picks.
    const QString &link() const { return m_link; }

private:
    int m_master = -1;
    QTemporaryDir m_shm{QStringLiteral("/dev/shm/qbx-linked-XXXXXX")};
    QString m_device;
    QString m_link;
};
