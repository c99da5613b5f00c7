#pragma once

#include <QString>

// Serial ports are device paths. The user picks or types a port as a name ("ttyACM0") or as a
// whole path under /dev, sub-folders included ("/dev/ttyACM0", "/dev/serial/by-id/usb-...",
// "/dev/pts/3"); the check below runs where a port is typed and again where it fills a tool's
// command, so a port can never turn into an option or a path elsewhere. Whether the device is
// a serial port is decided without opening it (serial_port_state): opening a board's port
// raises DTR, and many boards reset on that.

// "ttyACM0", "/dev/ttyUSB1", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
// not "", "tty S0", "-x", "/tmp/x", "dev/ttyS0", "/dev/../etc/passwd", "/dev//x", "/dev/x/".
bool is_valid_port_name(const QString &name);

// The device file of a port: a name that begins with "/" as it stands, any other under /dev.
QString port_device_path(const QString &name);

// The port as it fills a tool's command: a valid name as the device its path leads to, the
// links followed (the system's /dev/serial/by-id names), which is what open_serial_port checks,
// or its device path when there is nothing there yet; anything else as it stands, so that the
// command's check refuses it under the name the user gave.
QString command_port(const QString &name);

// What a port's device turned out to be.
enum class t_port_state {
    serial_port,
    // Nothing there (a board that is not plugged in), or, for open_serial_port, nothing that
    // opens now; the tools run anyway and say so themselves.
    not_opened,
    // Something that is no serial port: a name that is no port name, a path that leads out of
    // /dev, a file that is no character device, a device that is no terminal (neither a
    // pseudo-terminal's slave side nor a device of the system's tty class in /sys), or a terminal
    // that belongs to the system or to a session (/dev/tty, /dev/console, /dev/ptmx, the
    // virtual consoles /dev/tty0 ..., the controlling terminal of any process, such as a
    // shell's /dev/pts/N or the IDE's own). Refused before any tool runs.
    not_a_serial_port,
};

// The refusal of a port that is not a serial port: "Not a serial port name : " and the name.
QString not_a_serial_port_text(const QString &port);

// What the device of a port (a port name, or a device path the caller made of one) is, by the
// rule above, after following its links (the system's /dev/serial/by-id names), from its file's
// status, /sys and the processes' controlling terminals in /proc: the device is never opened.
t_port_state serial_port_state(const QString &name);

// Opens the device of a serial port with `access` (O_RDONLY or O_RDWR; never becoming the
// controlling terminal, never waiting for a carrier, closed on exec): only a device that
// serial_port_state takes, and still the same device and a terminal once it is open. `fd` is
// the open device for serial_port, -1 otherwise.
t_port_state open_serial_port(const QString &name, int access, int &fd);

// What every upload road checks before any tool runs: the refusal of a port name whose device
// is no serial port (serial_port_state: nothing is opened); empty when the port may go to the
// tool. An empty port is left to the road's own rule, a name that is no port name to the
// command, which refuses it in its own words.
QString port_refusal(const QString &port);

// What the COM port window refuses on OK, in the words of the upload roads: a name that is no
// port name, or a port whose device is no serial port ("Not a serial port name : " and the
// name). Empty for an empty port and for a port that may be chosen.
QString port_choice_refusal(const QString &port);
