#include "port_name.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <array>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QLatin1String device_folder("/dev/");

// One part of a device path: the characters the system gives device names and their links
// (udev's names under /dev/serial), never "." or "..".
bool is_device_name_part(QStringView part)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9#+.:=@_-]+")));
    return part != QLatin1String(".") && part != QLatin1String("..") && pattern.match(part.toString()).hasMatch();
}

// Terminals that are no serial port, by their device file and by their device number (so that
// another node of the same device is refused too): the controlling terminal of whoever opens
// it, the system console, the pseudo-terminal multiplexer and the virtual consoles.
bool is_system_terminal(const QString &path, dev_t device)
{
    static const QRegularExpression names(
        QRegularExpression::anchoredPattern(QStringLiteral("/dev/(tty|console|ptmx|pts/ptmx|tty[0-9]+)")));
    const unsigned int number = ::minor(device);
    // tty0 ... tty63 (the serial ports ttyS* follow them); tty, console, ptmx.
    const bool by_number = (::major(device) == 4 && number < 64) || (::major(device) == 5 && number <= 2);
    return by_number || names.match(path).hasMatch();
}

// The controlling terminal in a /proc/<pid>/stat text (field 7); 0 for none.
dev_t controlling_terminal(const QByteArray &stat)
{
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // state, parent, group, session, terminal
    const unsigned int encoded = fields.size() > 4 ? fields.at(4).toUInt() : 0;
    if (encoded == 0)
        return 0;
    return ::makedev((encoded >> 8) & 0xfffU, (encoded & 0xffU) | ((encoded >> 12) & 0xfff00U));
}

// Whether some process, this one included, has the device as its controlling terminal: the
// terminal of a session, a shell's for instance, which a serial touch would set to 1200 baud
// and a tool would write its bytes to. A pseudo-terminal that a program holds open as a
// virtual port (a simulator's, socat's) is no session's terminal.
bool is_a_sessions_terminal(dev_t device)
{
    if (device == 0)
        return false;
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        processes.next();
        const QString name = processes.fileName();
        if (name.isEmpty() || !name.front().isDigit())
            continue;
        QFile stat(processes.filePath() + QStringLiteral("/stat"));
        if (stat.open(QIODevice::ReadOnly) && controlling_terminal(stat.readAll()) == device)
            return true;
    }
    return false;
}

// Whether the character device is a terminal, known without opening it (an open raises DTR,
// which resets many boards): a pseudo-terminal's slave side by its major numbers, any other
// terminal by its device in /sys, which the kernel files under the tty class.
bool is_a_terminal_device(dev_t device)
{
    // The pseudo-terminal slaves, /dev/pts/N (the kernel's 136 to 143).
    constexpr unsigned int first_pty_slave_major = 136;
    constexpr unsigned int last_pty_slave_major = 143;
    const unsigned int major = ::major(device);
    if (major >= first_pty_slave_major && major <= last_pty_slave_major)
        return true;
    const QString subsystem = QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(major).arg(::minor(device));
    std::array<char, PATH_MAX> resolved{};
    return ::realpath(QFile::encodeName(subsystem).constData(), resolved.data())
        && QFile::decodeName(resolved.data()) == QLatin1String("/sys/class/tty");
}

// The rule of a serial port, decided on the device file and the system's tables alone: the
// resolved path and the device's status.
t_port_state port_state_of(const QString &path, const struct stat &device)
{
    if (!path.startsWith(device_folder) || !S_ISCHR(device.st_mode) || !is_a_terminal_device(device.st_rdev)
        || is_system_terminal(path, device.st_rdev) || is_a_sessions_terminal(device.st_rdev))
        return t_port_state::not_a_serial_port;
    return t_port_state::serial_port;
}

// Follows the port's links; false when nothing is there.
bool resolve_port(const QString &name, std::array<char, PATH_MAX> &resolved, struct stat &device)
{
    return ::realpath(QFile::encodeName(port_device_path(name)).constData(), resolved.data())
        && ::stat(resolved.data(), &device) == 0;
}

} // namespace

bool is_valid_port_name(const QString &name)
{
    if (name.startsWith(QLatin1Char('-')))
        return false;
    if (!name.startsWith(QLatin1Char('/')))
        return is_device_name_part(name);
    if (!name.startsWith(device_folder))
        return false;
    const QStringView below = QStringView(name).mid(device_folder.size());
    for (const QStringView part : below.split(QLatin1Char('/'))) {
        if (!is_device_name_part(part))
            return false;
    }
    return true;
}

QString port_device_path(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return device_folder + name;
}

QString command_port(const QString &name)
{
    if (!is_valid_port_name(name))
        return name;
    const QString path = port_device_path(name);
    std::array<char, PATH_MAX> resolved{};
    if (!::realpath(QFile::encodeName(path).constData(), resolved.data()))
        return path;
    return QFile::decodeName(resolved.data());
}

QString not_a_serial_port_text(const QString &port)
{
    return QStringLiteral("Not a serial port name : ") + port;
}

t_port_state serial_port_state(const QString &name)
{
    std::array<char, PATH_MAX> resolved{};
    struct stat device{};
    if (!resolve_port(name, resolved, device))
        return t_port_state::not_opened;
    return port_state_of(QFile::decodeName(resolved.data()), device);
}

t_port_state open_serial_port(const QString &name, int access, int &fd)
{
    fd = -1;
    std::array<char, PATH_MAX> resolved{};
    struct stat named{};
    if (!resolve_port(name, resolved, named))
        return t_port_state::not_opened;
    const t_port_state state = port_state_of(QFile::decodeName(resolved.data()), named);
    if (state != t_port_state::serial_port)
        return state;
    const int opened = ::open(resolved.data(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
        return t_port_state::not_opened;
    struct stat device{};
    termios settings{};
    if (::fstat(opened, &device) != 0 || !S_ISCHR(device.st_mode) || device.st_rdev != named.st_rdev
        || ::tcgetattr(opened, &settings) != 0) {
        ::close(opened);
        return t_port_state::not_a_serial_port;
    }
    fd = opened;
    return t_port_state::serial_port;
}

QString port_refusal(const QString &port)
{
    if (!is_valid_port_name(port))
        return QString();
    return serial_port_state(port) == t_port_state::not_a_serial_port ? not_a_serial_port_text(port) : QString();
}

QString port_choice_refusal(const QString &port)
{
    if (port.isEmpty())
        return QString();
    return is_valid_port_name(port) ? port_refusal(port) : not_a_serial_port_text(port);
}
