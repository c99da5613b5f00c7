#include "serial_touch.h"

#include <QElapsedTimer>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How long writing the reset text and letting it leave the port may take before the rest is
// dropped; a port whose other end reads nothing must not hang the IDE.
constexpr int drain_limit_ms = 2000;

// A serial port opened without becoming the controlling terminal and without waiting for a
// carrier, and only when it is one (see the header). Closing drops what was not sent, so a
// close never waits on a stuck port.
class t_port
{
public:
    explicit t_port(const QString &device_path)
        : m_result(open_serial(device_path))
    {}
    ~t_port()
    {
        if (m_fd < 0)
            return;
        int queued = 0;
        if (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0)
            ::tcflush(m_fd, TCOFLUSH);
        ::close(m_fd);
    }
    t_port(const t_port &) = delete;
    t_port &operator=(const t_port &) = delete;

    t_touch_result result() const { return m_result; }

    // Raw 8N1 without software or hardware flow control, dropping DTR on close; the speed
    // changes only when one is given.
    bool set_raw(speed_t speed = B0)
    {
        termios settings{};
        if (::tcgetattr(m_fd, &settings) != 0)
            return false;
        ::cfmakeraw(&settings);
        settings.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
        settings.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
        settings.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        if (speed != B0 && (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0))
            return false;
        return ::tcsetattr(m_fd, TCSANOW, &settings) == 0;
    }

    // A failing ioctl (a port without modem lines) is left at that.
    void set_dtr(bool on)
    {
        int line = TIOCM_DTR;
        ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line);
    }

    // Writes the bytes and waits until they have left the port, within the drain limit.
    void write_and_drain(const QByteArray &bytes)
    {
        QElapsedTimer clock;
        clock.start();
        qsizetype written = 0;
        while (written < bytes.size() && clock.elapsed() < drain_limit_ms) {
            const ssize_t count = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (count > 0) {
                written += count;
                continue;
            }
            if (count < 0 && errno != EAGAIN && errno != EINTR)
                return;
            pollfd writable{m_fd, POLLOUT, 0};
            ::poll(&writable, 1, 10);
        }
        int queued = 0;
        while (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0 && clock.elapsed() < drain_limit_ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    t_touch_result open_serial(const QString &device_path)
    {
        switch (open_serial_port(device_path, O_RDWR, m_fd)) {
        case t_port_state::serial_port:
            return t_touch_result::done;
        case t_port_state::not_opened:
            return t_touch_result::not_opened;
        case t_port_state::not_a_serial_port:
            break;
        }
        return t_touch_result::not_a_serial_port;
    }

    int m_fd = -1;
    t_touch_result m_result;
};

} // namespace

void sleep_for(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

t_touch_result touch_at_1200_baud(const QString &device_path, const t_pause &pause)
{
    t_port port(device_path);
    if (port.result() != t_touch_result::done)
        return port.result();
    if (!port.set_raw(B1200))
        return t_touch_result::not_opened;
    pause(touch_pause);
    return t_touch_result::done;
}

t_touch_result reset_with_dtr(const QString &device_path, const QByteArray &reset_text, const t_pause &pause)
{
    {
        t_port port(device_path);
        if (port.result() != t_touch_result::done)
            return port.result();
        port.set_raw();
        port.set_dtr(true);
        port.set_dtr(false);
        port.write_and_drain(reset_text);
    }
    pause(dtr_reset_pause);
    return t_touch_result::done;
}

t_touch_result open_and_close_port(const QString &device_path)
{
    return t_port(device_path).result();
}

t_serial_touches real_serial_touches()
{
    return t_serial_touches{[](const QString &device_path) { return touch_at_1200_baud(device_path); },
                            [](const QString &device_path, const QByteArray &reset_text) {
                                return reset_with_dtr(device_path, reset_text);
                            },
                            &open_and_close_port};
}
