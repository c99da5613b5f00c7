#pragma once

#include <QString>

// The port an upload hands its tool: the device the port's name leads to, its links followed
// once, and checked as that device, so the tool (and every serial touch) gets exactly the
// device that was checked, whichever tool it is and whichever road runs it.
struct t_tool_port
{
    // The device path (/dev/serial/by-id/usb-... gives /dev/ttyACM0, a link to a pseudo-terminal
    // its /dev/pts/N); the device path of a name whose device is not there (a board that is not
    // plugged in); empty for an empty port; a name that is no port name as it stands, so that
    // the command's check refuses it in its own words.
    QString device;
    // "Not a serial port name : " and the name as given when its device is no serial port (or
    // leads out of /dev); nothing may run then. Empty otherwise.
    QString refusal;
};

t_tool_port tool_port(const QString &port);
