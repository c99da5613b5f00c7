#pragma once

#include "programmer_software.h"

#include <QByteArray>

// The template tools: each fills the prepared template's arguments with the port, the
// programmer path and the file name, writes the content to the file and runs its executable.
// Their upload_output does nothing (dude's checks the catalogue, see there).

// What the template tools share: the template filled, the file written, the tool run.
class t_template_programmer : public t_programmer_software
{
public:
    int run_with_template(const QString &command_template, const QString &programmer_path, const QString &content,
                          const QString &file_name, const QString &port) override;
    int upload_output(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                      const t_soap_target &target, const QString &port) override;

protected:
    // What fills the template: the port as given, the folder and the file.
    virtual t_command_values template_values(const QString &programmer_path, const QString &file_name,
                                             const QString &port) const;
    // Runs the prepared command; a tool that does something to the port first says so here.
    virtual int run_prepared(const QString &port);
    // The prepared command with the board's bootloader started by the 1200-baud touch of the
    // port before, and the port opened and closed once more after. A port that is no serial
    // port is refused, and nothing runs.
    int run_touched(const QString &port);
};

// avrdude through a serial bootloader: the port touched at 1200 baud before the run, opened and
// closed once more after it.
class t_programmer_dude : public t_template_programmer
{
public:
    // Looks the board, the settings row and the output up, reporting what is missing.
    int upload_output(const t_upload_host &host, int memory_type, const t_programmer &programmer,
                      const t_soap_target &target, const QString &port) override;
    QString get_exe_name() const override;

protected:
    int run_prepared(const QString &port) override;
};

// bossac: the 1200-baud touch before the run, the port opened and closed once more after it.
class t_programmer_bossac : public t_template_programmer
{
public:
    QString get_exe_name() const override;

protected:
    int run_prepared(const QString &port) override;
};

// A shell script of the programmer's folder run by bash: the first argument must be a script
// inside that folder, so the template can never hand bash an option such as -c.
class t_programmer_galileo : public t_template_programmer
{
public:
    QString get_exe_name() const override;

protected:
    bool check_arguments(QStringList &arguments, const t_upload_bounds &bounds) const override;
};

// dfu-util: the board is reset with a DTR pulse and the reset text before the run; a port that
// is no serial port is refused, and nothing runs.
class t_programmer_dfutil : public t_template_programmer
{
public:
    explicit t_programmer_dfutil(QByteArray reset_text);

    QString get_exe_name() const override;
    const QByteArray &reset_text() const { return m_reset_text; }

protected:
    int run_prepared(const QString &port) override;

private:
    QByteArray m_reset_text;
};

// mspdebug with the tilib driver: "$(MSPDEBUG_LIB)" becomes the argument tilib.
class t_programmer_mspdebug_tilib : public t_template_programmer
{
public:
    QString get_exe_name() const override;

protected:
    t_command_values template_values(const QString &programmer_path, const QString &file_name,
                                     const QString &port) const override;
    void adjust_preview_values(t_command_values &values) const override;
};

// The batch script "winbatch.sh" of the programmer's folder (never one from PATH), started on
// its own in that folder, without pipes and not waited for.
class t_programmer_winbatch : public t_template_programmer
{
public:
    QString get_exe_name() const override;

protected:
    int run_prepared(const QString &port) override;
    QString find_program(const QString &programmer_path) const override;
    QString program_not_found_text(const QString &programmer_path) const override;
};
