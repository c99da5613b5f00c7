#pragma once

#include "programmer_software.h"

// The settings tools: they look their command template up in the programmer's settings row for
// the memory (setup) and do their work in upload_output; their run_with_template does nothing.

class t_settings_programmer : public t_programmer_software
{
public:
    int run_with_template(const QString &command_template, const QString &programmer_path, const QString &content,
                          const QString &file_name, const QString &port) override;
};

// avrdude with an in-system programmer: the output goes to the client's upload file (".bin"
// made ".hex"), the port fills the template as its device path.
class t_avrdude_settings_programmer : public t_settings_programmer
{
public:
    int upload_output(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                      const t_soap_target &target, const QString &port) override;
    QString get_exe_name() const override;
    QString get_upload_filename(const t_upload_host &host) const override;
};

class t_programmer_usb_tiny_isp : public t_avrdude_settings_programmer
{};
class t_programmer_usb_asp : public t_avrdude_settings_programmer
{};
class t_programmer_parallel_programmer : public t_avrdude_settings_programmer
{};
class t_programmer_avrisp : public t_avrdude_settings_programmer
{};
class t_programmer_avrispmk2 : public t_avrdude_settings_programmer
{};
class t_programmer_arduino_isp : public t_avrdude_settings_programmer
{};

// atprogram: asks before it erases the whole chip, erases it, then programs the upload file.
class t_programmer_atprogram_avrispmk2 : public t_settings_programmer
{
public:
    int upload_output(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                      const t_soap_target &target, const QString &port) override;
    QString get_exe_name() const override;
    QString get_upload_filename(const t_upload_host &host) const override;

protected:
    void adjust_preview_values(t_command_values &values) const override;
};

// A program built for this PC: written into the project's cache folder, which is the user's
// alone, made executable for the user only and run there without a time limit, its output
// shown like a tool's. The upload runs it only on the user's own Run.
class t_programmer_exec_ide_console : public t_settings_programmer
{
public:
    int upload_output(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                      const t_soap_target &target, const QString &port) override;
    // No tool: the program runs itself.
    QString get_exe_name() const override;
    QString command_preview(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                            const t_soap_target &target) const override;
};

// A console program for Linux: this IDE runs on Linux, so it runs like the PC's own.
class t_programmer_exec_linux_ide_console : public t_programmer_exec_ide_console
{};
