// The serial touches on a real pseudo-terminal: the test holds the terminal's other side and
// looks at it while a touch pauses.
#include "project/serial_touch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// A pseudo-terminal whose slave side stands for a board's serial port.
class t_pty
{
public:
    t_pty()
    {
        std::array<char, 128> name{};
        if (::openpty(&m_master, &m_slave, name.data(), nullptr, nullptr) != 0)
            return;
        m_path = QString::fromLocal8Bit(name.data());
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
    }
    ~t_pty()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    t_pty(const t_pty &) = delete;
    t_pty &operator=(const t_pty &) = delete;

    bool opened() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    int slave() const { return m_slave; }

    // What the port was sent so far.
    QByteArray received() const
    {
        QByteArray bytes;
        std::array<char, 256> block{};
        ssize_t count = 0;
        while ((count = ::read(m_master, block.data(), block.size())) > 0)
            bytes.append(block.data(), count);
        return bytes;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace

TEST(SerialTouch, ThePortRunsAt1200Baud8N1WithoutFlowControlWhileTheTouchPauses)
{
    t_pty pty;
    ASSERT_TRUE(pty.opened());
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    ::cfsetospeed(&before, B9600);
    ::cfsetispeed(&before, B9600);
    before.c_cflag |= PARENB | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &before), 0);

    std::vector<milliseconds> pauses;
    termios during{};
    const bool touched = touch_at_1200_baud(pty.path(), [&](milliseconds pause) {
        pauses.push_back(pause);
        ::tcgetattr(pty.slave(), &during);
    });

    EXPECT_TRUE(touched);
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
    EXPECT_NE(::ioctl(pty.slave(), TIOCMBIS, &dtr), 0) << "a pty has no modem lines, so the DTR ioctls fail";

    std::vector<milliseconds> pauses;
    QByteArray before_the_pause;
    const bool reset = reset_with_dtr(pty.path(), QByteArrayLiteral("5YWC"), [&](milliseconds pause) {
        pauses.push_back(pause);
        before_the_pause = pty.received();
    });

    EXPECT_TRUE(reset);
    EXPECT_EQ(before_the_pause, QByteArrayLiteral("5YWC")) << "sent, whole, before the board gets its time";
    EXPECT_EQ(pauses, std::vector<milliseconds>{milliseconds(2000)});
}

TEST(SerialTouch, APortThatCannotBeOpenedIsPassedOverWithoutAPause)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("ttyACM9"));
    std::vector<milliseconds> pauses;
    const auto record = [&pauses](milliseconds pause) { pauses.push_back(pause); };
    EXPECT_FALSE(touch_at_1200_baud(missing, record));
    EXPECT_FALSE(reset_with_dtr(missing, QByteArrayLiteral("5YWC"), record));
    EXPECT_FALSE(open_and_close_port(missing));
    EXPECT_TRUE(pauses.empty());
}
