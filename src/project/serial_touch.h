#pragma once

#include "port_name.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

// What some tools do to a board's serial port before they run: a board with a USB bootloader
// starts it when its port is opened at 1200 baud and closed again; others reset on a DTR pulse
// followed by a short text. Both work on the device file directly with termios, because a
// serial port class puts the old settings back before it closes the port.
//
// A touch opens only a serial port (open_serial_port, port_name.h): a character device under
// /dev (after following its links) that answers as a terminal and is none of the system's own.
// Anything else the project record names is refused before a byte is written, and a file that
// is no character device is not even opened.
//
// The pauses go through a function so tests can watch the port during them; the real one
// sleeps.

using t_pause = std::function<void(std::chrono::milliseconds)>;

void sleep_for(std::chrono::milliseconds duration);

inline constexpr std::chrono::milliseconds touch_pause{500};
inline constexpr std::chrono::milliseconds dtr_reset_pause{2000};

enum class t_touch_result {
    done,
    // Nothing there (a board that is not plugged in); the callers go on, the tool runs anyway.
    not_opened,
    // The path names something that is not a serial port; the callers refuse the upload.
    not_a_serial_port,
};

// Opens the port at 1200 baud, 8 data bits, no parity, one stop bit, no flow control, pauses
// and closes it (dropping DTR).
t_touch_result touch_at_1200_baud(const QString &device_path, const t_pause &pause = sleep_for);

// Opens the port, raises and lowers DTR (a port that has no modem lines, such as a pty, gets
// the text all the same), writes the reset text, closes the port and pauses while the board
// restarts.
t_touch_result reset_with_dtr(const QString &device_path, const QByteArray &reset_text,
                              const t_pause &pause = sleep_for);

// Opens the port as it is set and closes it again, as some tools want after their run.
t_touch_result open_and_close_port(const QString &device_path);

// The touches as the programmer tools make them; tests give their own to see which tool makes
// which touch on which port.
struct t_serial_touches
{
    std::function<t_touch_result(const QString &device_path)> touch_at_1200_baud;
    std::function<t_touch_result(const QString &device_path, const QByteArray &reset_text)> reset_with_dtr;
    std::function<t_touch_result(const QString &device_path)> open_and_close_port;
};

// The real ones above, with the real pauses.
t_serial_touches real_serial_touches();
