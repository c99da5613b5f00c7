#pragma once

#include <QString>

class t_board;
class t_environment;
class t_programmer;
class t_soap_target;
class t_soap_target_output_content;
class t_upload_host;

// One upload of a target's memory through the bootloader library: the command template of the
// board's own programmer for the memory, with the board's and then its device's field values
// filled in, goes with the programmer's folder, the port (the device it was checked as), the
// upload file, the output and the programmer's key to the library's execute2; the command and
// the output it reports go to the project window.
class t_upload_class
{
public:
    explicit t_upload_class(t_upload_host &host);

    // The library's result (0 success), -1 when nothing was called. A board missing from the
    // catalogue raises t_error.
    int run(t_soap_target &target, const QString &memory_name);

    // The memory by its name ("PROGRAM", "EEPROM", "ELF", exactly) and the target's output of it.
    void select_memory();
    // Board, architecture, the board's programmer and its template for the memory, the output
    // and the checked port; false when one is missing, the programmer has no row for the memory,
    // the template needs a port and the target has none, or the port is no serial port (after a
    // message, but for a board whose architecture registers no programmer).
    bool resolve_bootloader();
    // Loads the library and calls it; -1 after a message when it cannot be loaded.
    int call_bootloader_dll();

    const QString &command_template() const { return m_template; }
    const QString &programmer_folder() const { return m_programmer_folder; }
    // The device the library's tool is given.
    const QString &port() const { return m_port; }
    // The command for the eye: the programmer folder's executable and the template.
    const QString &command_line() const { return m_command_line; }

private:
    // The information window and the upload's output section show the text; false.
    bool refuse(const QString &text);

    t_upload_host &m_host;
    t_soap_target *m_target = nullptr;
    QString m_memory_name;
    int m_memory_type = 0;
    const t_environment *m_environment = nullptr;
    const t_board *m_board = nullptr;
    const t_programmer *m_programmer = nullptr;
    const t_soap_target_output_content *m_output_content = nullptr;
    QString m_template;
    QString m_programmer_folder;
    QString m_port;
    QString m_command_line;
};

// Makes a t_upload_class and runs it.
int upload_with_bootloader(t_upload_host &host, t_soap_target &target, const QString &memory_name);

// The targets panel's Upload "EEPROM": one memory through the library as a task of its own
// with one item, which fails unless the library answered 0; the project busy meanwhile. Window
// messages are processed while the library's tool runs; clearing the host's continue flag
// (Stop) ends the tool. The run's result; -1 when it raised (shown in the exception window).
int upload_memory(t_upload_host &host, t_soap_target &target, const QString &memory_name);

// Whether the target has an output of the memory: "program" in any letter case means program
// memory, any other name EEPROM.
bool has_output_memory(const t_soap_target &target, const QString &memory_name);
