// The serial touches on a real pseudo-terminal: the test holds the terminal's other side and
// looks at it while a touch pauses; and what a touch refuses to open or write to.
#include "port_cases.h"

#include "project/serial_touch.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// A pseudo-terminal whose slave side stands for a board's serial port.
class t_pty
{
public:
    // When openpty fails, the path stays empty, so opened() reports false and both descriptors
    // stay -1. The master is made non-blocking so that received() stops once nothing is left
    // instead of waiting.
    t_pty()
    {
        std::array<char, 128> name{};
        if (::openpty(&m_master, &m_slave, name.data(), nullptr, nullptr) != 0)
            return;
        m_path = QString::fromLocal8Bit(name.data());
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
    }
    // Closes only the descriptors that openpty actually filled in.
    ~t_pty()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    // Copies are refused because two copies would close the same descriptors twice.
    t_pty(const t_pty &) = delete;
    t_pty &operator=(const t_pty &) = delete;

    bool opened() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    int slave() const { return m_slave; }

    // What the port was sent so far.
    QByteArray received() const
    {
        // Reads the master until read returns 0 or -1, which happens as soon as it is empty, since
        // the master is non-blocking. Each call takes the bytes it returns, so a later call sees
        // only bytes sent after it.
        QByteArray bytes;
        std::array<char, 256> block{};
        ssize_t count = 0;
        while ((count = ::read(m_master, block.data(), block.size())) > 0)
            bytes.append(block.data(), count);
        return bytes;
    }

private:
    // -1 means not opened, and the destructor checks for it.
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace

TEST(SerialTouch, ThePortRunsAt1200Baud8N1WithoutFlowControlWhileTheTouchPauses)
{
    t_pty pty;
    ASSERT_TRUE(pty.opened());
    // The slave starts at 9600 baud with parity, two stop bits and both kinds of flow control.
    // Each flag found clear during the pause must therefore have been cleared by the touch.
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    ::cfsetospeed(&before, B9600);
    ::cfsetispeed(&before, B9600);
    before.c_cflag |= PARENB | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &before), 0);

    std::vector<milliseconds> pauses;
    termios during{};
    // The settings are read inside the pause callback, while the touch still holds the port open
    // at its new settings.
    const t_touch_result touched = touch_at_1200_baud(pty.path(), [&](milliseconds pause) {
        pauses.push_back(pause);
        ::tcgetattr(pty.slave(), &during);
    });

    EXPECT_EQ(touched, t_touch_result::done);
    // The touch makes exactly one pause, of 500 ms.
    EXPECT_EQ(pauses, std::vector<milliseconds>{milliseconds(500)});
    EXPECT_EQ(::cfgetospeed(&during), speed_t(B1200));
    EXPECT_EQ(::cfgetispeed(&during), speed_t(B1200));
    EXPECT_EQ(during.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(during.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    EXPECT_EQ(during.c_iflag & (IXON | IXOFF), tcflag_t(0));
}

TEST(SerialTouch, TheResetTextArrivesAfterTheDtrSequenceEvenWhereDtrCannotBeSet)
{
    t_pty pty;
    ASSERT_TRUE(pty.opened());
    int dtr = TIOCM_DTR;
    // The DTR ioctl fails on a pty, yet the reset must still go on to send its text.
    EXPECT_NE(::ioctl(pty.slave(), TIOCMBIS, &dtr), 0) << "a pty has no modem lines, so the DTR ioctls fail";

    std::vector<milliseconds> pauses;
    QByteArray before_the_pause;
    const t_touch_result reset = reset_with_dtr(pty.path(), QByteArrayLiteral("5YWC"), [&](milliseconds pause) {
        pauses.push_back(pause);
        // Reading the master at the moment of the pause shows what was sent before the board is
        // given its time.
        before_the_pause = pty.received();
    });

    EXPECT_EQ(reset, t_touch_result::done);
    EXPECT_EQ(before_the_pause, QByteArrayLiteral("5YWC")) << "sent, whole, before the board gets its time";
    // The reset makes exactly one pause, of 2000 ms.
    EXPECT_EQ(pauses, std::vector<milliseconds>{milliseconds(2000)});
}

TEST(SerialTouch, APortThatCannotBeOpenedIsPassedOverWithoutAPause)
{
    QTemporaryDir dir;
    std::vector<milliseconds> pauses;
    const auto record = [&pauses](milliseconds pause) { pauses.push_back(pause); };
    // These are a name in an empty temporary folder, a device name no machine has, and a path that
    // treats /dev/null as a folder. None of them opens.
    for (const QString &missing : {dir.filePath(QStringLiteral("ttyACM9")), QStringLiteral("/dev/ttyQBXTEST9"),
                                   QStringLiteral("/dev/null/ttyS0")}) {
        SCOPED_TRACE(missing.toStdString());
        EXPECT_EQ(touch_at_1200_baud(missing, record), t_touch_result::not_opened);
        EXPECT_EQ(reset_with_dtr(missing, QByteArrayLiteral("5YWC"), record), t_touch_result::not_opened);
        EXPECT_EQ(open_and_close_port(missing), t_touch_result::not_opened);
    }
    // The shared record stays empty across all nine calls, so a failed open never waits.
    EXPECT_TRUE(pauses.empty());
}

TEST(SerialTouch, OnlyATerminalUnderDevIsTouchedAndNothingElseGetsAByte)
{
    // Files a project record may name as its port. Those in /dev/shm (a folder every user may
    // write to) and in a temporary folder are made here; a link there may lead anywhere.
    QTemporaryDir dir;
    const QString shm = QStringLiteral("/dev/shm");
    ASSERT_TRUE(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()) << "no /dev/shm here";
    QTemporaryDir shm_dir(shm + QStringLiteral("/qbx-touch-XXXXXX"));
    ASSERT_TRUE(shm_dir.isValid());
    const QString plain_file = shm_dir.filePath(QStringLiteral("ttyACM0"));
    const QString outside_file = dir.filePath(QStringLiteral("victim"));
    // Both files are created empty, so the size checks at the end show that not one byte was
    // written to them.
    for (const QString &file : {plain_file, outside_file}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const QString link_out = shm_dir.filePath(QStringLiteral("ttyUSB0"));
    ASSERT_TRUE(QFile::link(outside_file, link_out));
    const QString link_to_null = dir.filePath(QStringLiteral("ttyUSB1"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link_to_null));
    const QString fifo = shm_dir.filePath(QStringLiteral("ttyS9"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // This list holds character devices that are not terminals, a plain file, links leading out of
    // /dev or to /dev/null, a fifo, a folder and a file outside /dev. Each of the three calls must
    // refuse each one.
    const QString refused[] = {
        QStringLiteral("/dev/null"), QStringLiteral("/dev/zero"), QStringLiteral("/dev/full"), plain_file, link_out,
        link_to_null, fifo, shm_dir.path(), outside_file,
    };
    std::vector<milliseconds> pauses;
    const auto record = [&pauses](milliseconds pause) { pauses.push_back(pause); };
    for (const QString &port : refused) {
        SCOPED_TRACE(port.toStdString());
        EXPECT_EQ(touch_at_1200_baud(port, record), t_touch_result::not_a_serial_port);
        EXPECT_EQ(reset_with_dtr(port, QByteArrayLiteral("5YWC"), record), t_touch_result::not_a_serial_port);
        EXPECT_EQ(open_and_close_port(port), t_touch_result::not_a_serial_port);
    }
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(QFileInfo(plain_file).size(), 0);
    EXPECT_EQ(QFileInfo(outside_file).size(), 0);
    EXPECT_EQ(not_a_serial_port_text(QStringLiteral("/dev/full")), QStringLiteral("Not a serial port name : /dev/full"));

    // A link under /dev that leads to a terminal under /dev is a serial port, as the system's
    // links in /dev/serial are.
    t_pty pty;
    ASSERT_TRUE(pty.opened());
    const QString link_to_pty = shm_dir.filePath(QStringLiteral("board"));
    // The link sits under /dev/shm and leads to the pty's own path, so it is accepted and the text
    // reaches the master side.
    ASSERT_TRUE(QFile::link(pty.path(), link_to_pty));
    EXPECT_EQ(reset_with_dtr(link_to_pty, QByteArrayLiteral("5YWC"), record), t_touch_result::done);
    EXPECT_EQ(pty.received(), QByteArrayLiteral("5YWC"));
}

TEST(SerialTouch, TheSystemsOwnTerminalsAreNeverTouched)
{
    const t_port_cases ports;
    if (ports.cases().empty())
        GTEST_SKIP() << ports.missing();
    std::vector<milliseconds> pauses;
    const auto record = [&pauses](milliseconds pause) { pauses.push_back(pause); };
    for (const t_port_cases::t_case &port : ports.cases()) {
        SCOPED_TRACE(port.name.toStdString());
        pauses.clear();
        // Each port's recorded state is mapped to the result both calls must give.
        const t_touch_result expected = port.state == t_port_state::serial_port ? t_touch_result::done
                                        : port.state == t_port_state::not_opened ? t_touch_result::not_opened
                                                                                  : t_touch_result::not_a_serial_port;
        EXPECT_EQ(touch_at_1200_baud(port.name, record), expected);
        EXPECT_EQ(reset_with_dtr(port.name, QByteArrayLiteral("5YWC"), record), expected);
        // A port that is touched records two pauses, one from the touch and one from the reset,
        // because pauses is cleared for each port. A port that is refused records none.
        EXPECT_EQ(pauses.size(), expected == t_touch_result::done ? 2U : 0U);
    }
}
