// Port names: what may be typed as a serial port, and the device file it stands for.
#include "port_cases.h"

#include "project/port_name.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(PortName, OnlyDeviceNamesAndPlainPathsUnderDevPass)
{
    struct t_case
    {
        const char16_t *name;
        bool valid;
    };
    const t_case cases[] = {
        {u"ttyACM0", true},
        {u"/dev/ttyUSB1", true},
        {u"tty.usbserial-1410", true},
        {u"rfcomm_0", true},
        {u"", false},
        {u"/dev/", false},
        {u"tty S0", false},
        {u"-ttyS0", false},
        {u"-oProxyCommand=x", false},
        {u"ttyS0;reboot", false},
        {u"ttyS0\n", false},
        {u"/tmp/ttyS0", false},
        {u"dev/ttyS0", false},
        {u"/dev/../etc/passwd", false},
        {u"../ttyS0", false},
        {u"tty\u00e4", false},
        {u"COM3", true},
        // Sub-folders of /dev: the system's links to a board and pseudo-terminals.
        {u"/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_55736303831351A0E0E1-if00", true},
        {u"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", true},
        {u"/dev/pts/3", true},
        {u"/dev/serial/../../etc/passwd", false},
        {u"/dev/./ttyS0", false},
        {u"/dev//ttyS0", false},
        {u"/dev/pts/", false},
        {u"/dev", false},
        {u"/devices/ttyS0", false},
        {u"pts/3", false},
        {u"/dev/pts/3 -C/tmp/x", false},
        {u"/dev/serial/by-id/usb\x20board", false},
    };
    for (const t_case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(is_valid_port_name(name), c.valid) << name.toStdString();
    }
}

TEST(PortName, ANameLivesUnderDevAPathStaysAsItIs)
{
    EXPECT_EQ(port_device_path(QStringLiteral("ttyACM0")), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(port_device_path(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
}

// What a port's device is, and the refusals of the upload roads and of the COM port window's OK
// (an empty port and a name that is no port name are the window's alone).
TEST(PortName, OnlyATerminalThatIsNoneOfTheSystemsOwnIsASerialPort)
{
    const t_port_cases ports;
    if (ports.cases().empty())
        GTEST_SKIP() << ports.missing();
    for (const t_port_cases::t_case &port : ports.cases()) {
        SCOPED_TRACE(port.name.toStdString());
        EXPECT_EQ(serial_port_state(port.name), port.state);
        int fd = -1;
        EXPECT_EQ(open_serial_port(port.name, O_RDWR, fd), port.state);
        EXPECT_EQ(fd >= 0, port.state == t_port_state::serial_port);
        if (fd >= 0)
            ::close(fd);
        const QString refusal = port.state == t_port_state::not_a_serial_port ? not_a_serial_port_text(port.name)
                                                                              : QString();
        EXPECT_EQ(port_refusal(port.name), refusal);
        EXPECT_EQ(port_choice_refusal(port.name), refusal) << "the COM port window refuses the same";
        if (port.state == t_port_state::serial_port) {
            EXPECT_EQ(command_port(port.name), QFileInfo(port.name).canonicalFilePath()) << "the device that was checked";
        }
    }
    EXPECT_EQ(command_port(QStringLiteral("ttyQBXABSENT7")), QStringLiteral("/dev/ttyQBXABSENT7"));
    EXPECT_EQ(port_choice_refusal(QStringLiteral("-x")), not_a_serial_port_text(QStringLiteral("-x")));
    EXPECT_EQ(port_choice_refusal(QStringLiteral("/tmp/ttyS0")), not_a_serial_port_text(QStringLiteral("/tmp/ttyS0")));
    EXPECT_EQ(port_choice_refusal(QString()), QString());
    EXPECT_EQ(port_refusal(QStringLiteral("-x")), QString()) << "no port name: left to the command";
    EXPECT_EQ(port_refusal(QString()), QString()) << "no port: left to the road";
}

// Opening a board's port raises DTR, which resets many boards: deciding whether a port may be
// chosen or given to a tool opens no device, the free pseudo-terminal (a serial port), the
// session's terminal and the plain file (refused) alike. Only the touch opens one.
TEST(PortName, DecidingOpensNoDevice)
{
    const t_port_cases ports;
    if (ports.cases().empty())
        GTEST_SKIP() << ports.missing();
    int watched = 0;
    for (const t_port_cases::t_case &port : ports.cases()) {
        // The test's own files only: anyone may open /dev/null or /dev/tty meanwhile.
        if (!port.name.startsWith(QLatin1String("/dev/pts/")) && !port.name.startsWith(QLatin1String("/dev/shm/")))
            continue;
        SCOPED_TRACE(port.name.toStdString());
        t_open_watch watch(port.name);
        ASSERT_TRUE(watch.watching());
        ++watched;
        EXPECT_EQ(serial_port_state(port.name), port.state);
        EXPECT_EQ(port_refusal(port.name).isEmpty(), port.state != t_port_state::not_a_serial_port);
        EXPECT_EQ(port_choice_refusal(port.name).isEmpty(), port.state != t_port_state::not_a_serial_port);
        EXPECT_FALSE(watch.opened());
        if (port.state == t_port_state::serial_port) {
            int fd = -1;
            ASSERT_EQ(open_serial_port(port.name, O_RDWR, fd), t_port_state::serial_port);
            ::close(fd);
            EXPECT_TRUE(watch.opened()) << "the watch sees an open";
        }
    }
    EXPECT_EQ(watched, 4) << "the pseudo-terminal, its link, the session's terminal and the plain file";
}
