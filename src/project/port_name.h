#pragma once

#include <QString>

// Serial ports are device paths. The user picks or types a port as a name ("ttyACM0") or as a
// whole path under /dev, sub-folders included ("/dev/ttyACM0", "/dev/serial/by-id/usb-...",
// "/dev/pts/3"); the check below runs where a port is typed and again where it fills a tool's
// command, so a port can never turn into an option or a path elsewhere. Whether the device is
// a serial port is known only when it is opened (serial_touch.h).

// "ttyACM0", "/dev/ttyUSB1", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
// not "", "tty S0", "-x", "/tmp/x", "dev/ttyS0", "/dev/../etc/passwd", "/dev//x", "/dev/x/".
bool is_valid_port_name(const QString &name);

// The device file of a port: a name that begins with "/" as it stands, any other under /dev.
QString port_device_path(const QString &name);

// The port as it fills a tool's command: a valid name as its device path, anything else as it
// stands, so that the command's check refuses it under the name the user gave.
QString command_port(const QString &name);
