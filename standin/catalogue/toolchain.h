#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Memory types of a target's outputs, numbered as on the wire.
enum t_output_memory_type { memory_program = 0, memory_eeprom = 1, memory_elf = 2 };

// One named field value of a board or a device ("build_mcu" = "atmega328p").
struct t_field_value
{
    QString name;
    QString value;
};

// How one file type is compiled: the executable named by the build option set.
struct t_compile_action
{
    QString file_type_key;
    QStringList extensions; // with their leading dot, as the file type lists them
    QString executable;
};

// A step run after linking that makes one output from the linked image. Its flags are a
// template of arguments in which $(ELF) stands for the linked image and $(OUTPUT) for the
// output file of the step's memory type.
struct t_post_link_step
{
    int memory_type = memory_program;
    QString name;
    QString task;
    QString flags;
};

struct t_output_file
{
    int memory_type = memory_program;
    QString file_name;
};

// Everything the build runner needs to know about building for one board with one compiler,
// gathered from the catalogue (board, device, family, architecture, compiler, option set).
struct t_toolchain
{
    QString board_key;
    QString board_name;
    QString environment_key;
    QString environment_id;
    QString compiler_key;
    QString compiler_name;
    QString root; // folder of the compiler's executables; empty: the search path
    QString linker_exe;
    QString archive_exe;
    QString object_suffix;
    QString elf_ext;
    QList<t_compile_action> compile_actions;
    QList<t_post_link_step> post_link_steps;
    QList<t_output_file> output_files;
    QList<t_field_value> board_fields;  // in the catalogue's row order
    QList<t_field_value> device_fields;

    // The compile action whose file type lists the file name's extension (any letter case);
    // none for a file that is not compiled, such as a header.
    const t_compile_action *action_for(const QString &file_name) const;
};

// The extension of a file name with its dot ("main.C" gives ".C"); empty when the last path
// component has no dot.
QString file_extension(const QString &file_name);
