#pragma once

#include "serial_touch.h"

#include <QString>

#include <optional>

class t_programmer;
class t_programmer_flags;
class t_programmer_software;
class t_soap_target;
class t_upload_host;

// The upload of a target's output through a programmer tool, as the open project runs it on
// the user's Run in the targets panel: the memory row's template filled with the board's and
// the device's field values, the tool made for the programmer's key, the output written to the
// project's cache file and the tool run, its command and output shown in the project window.
// Also the tool's Stop, the command preview and the simulator. One per open project.
class t_programmer_upload
{
public:
    explicit t_programmer_upload(t_upload_host &host);
    ~t_programmer_upload();
    t_programmer_upload(const t_programmer_upload &) = delete;
    t_programmer_upload &operator=(const t_programmer_upload &) = delete;

    // Uploads the output of the row's memory with the programmer's tool. Returns when the tool
    // has ended; window messages are processed meanwhile, so stop_execution can end it.
    void upload_with_programmer(t_soap_target &target, const t_programmer &programmer,
                                const t_programmer_flags &settings_row);

    // The command line the upload would run, for the targets panel; empty when the programmer's
    // key names no tool or the target's board is not in the catalogue.
    QString get_programmer_command(const t_soap_target &target, const t_programmer &programmer,
                                   const t_programmer_flags &settings_row) const;

    // The targets panel's Upload "EEPROM" (upload_memory, upload_class.h): the bootloader
    // library's tool runs as a programmer tool does, the window blinking and refusing to close,
    // until it ends or stop_execution ends it.
    int upload_memory(t_soap_target &target, const QString &memory_name);

    // Terminates the running tool (exit code -1); beeps when none runs.
    void stop_execution();

    // Starts the simulator "quorbix_simulator" of the tools folder on its own, not waited for.
    void start_simulator();

    // A tool runs: the project window blinks and refuses to close.
    bool is_executing() const { return m_executing; }
    t_programmer_software *running_programmer() const { return m_running; }

    // The serial touches every tool of this upload gets (tests watch them).
    void set_serial_touches(t_serial_touches touches) { m_touches = std::move(touches); }

private:
    t_upload_host &m_host;
    t_programmer_software *m_running = nullptr;
    bool m_executing = false;
    std::optional<t_serial_touches> m_touches;
};
