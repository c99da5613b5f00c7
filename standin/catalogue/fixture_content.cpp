/*
 * Builds the fixed content of the catalogue as a list of tables. Each table has a file name, a
 * column list and rows of text values that line up with the columns. Each table has its own
 * builder in the anonymous namespace, and make_fixture_tables calls them all in the order the
 * client opens the tables. It builds fresh tables on every call and keeps no state. The tables
 * refer to each other only through key columns: a board names a device and a programmer, a device
 * names a family, a family names an environment, and an environment names its compiler and option
 * set. template_rows and project_template_rows each feed more than one table, so the tables
 * derived from them use the same keys.
 */
#include "fixture_content.h"

namespace {

// ---- Hardware: architectures, compilers, manufacturers, families, devices, boards ----

t_fixture_table field_names()
{
    // The nine field names that board and device field values may carry. The same names follow
    // _BOARD_ and _DEVICE_ in the placeholders of the command and option templates further down,
    // such as $(_BOARD_build_mcu) and $(_DEVICE_part).
    t_fixture_table t(QStringLiteral("fieldname.xml"), {QStringLiteral("NAME")});
    // Each Latin-1 literal becomes a row with one value.
    for (const char *name : {"build_mcu", "build_f_cpu", "build_board", "build_variant", "upload_protocol",
                             "upload_speed", "upload_maximum_size", "part", "signature"})
        t.add({QString::fromLatin1(name)});
    return t;
}

// Lists which field names each environment's boards fill in: the seven AVR names, build_board
// alone for PC, and three names each for ARM and MSP430, fourteen rows in all. board_field_values
// gives each board exactly the fields of its own environment's list, in the same order.
t_fixture_table environment_fields()
{
    t_fixture_table t(QStringLiteral("environment_field.xml"), {QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("NAME")});
    for (const char *name : {"build_mcu", "build_f_cpu", "build_board", "build_variant", "upload_protocol",
                             "upload_speed", "upload_maximum_size"})
        t.add({QStringLiteral("AVR"), QString::fromLatin1(name)});
    t.add({QStringLiteral("PC"), QStringLiteral("build_board")});
    // The nested loop adds one architecture at a time, so all ARM rows come before the MSP430
    // rows.
    for (const char *arch : {"ARM", "MSP430"}) {
        for (const char *name : {"build_mcu", "build_f_cpu", "build_board"})
            t.add({QString::fromLatin1(arch), QString::fromLatin1(name)});
    }
    return t;
}

// There is a single base compiler, GCC. base_compiler_flags and every row of compilers refer to it
// through BASE_COMPILER_KEY.
t_fixture_table base_compilers()
{
    t_fixture_table t(QStringLiteral("base_compiler.xml"),
                      {QStringLiteral("BASE_COMPILER_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION")});
    t.add({QStringLiteral("GCC"), QStringLiteral("GCC"), QStringLiteral("The GNU Compiler Collection.")});
    return t;
}

// Categories that group the base compiler's options; their keys are the FLAG_CATEGORY_KEY values
// used in base_compiler_flags.
t_fixture_table flag_categories()
{
    t_fixture_table t(QStringLiteral("flag_categories.xml"),
                      {QStringLiteral("CATEGORY_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION")});
    t.add({QStringLiteral("OPTIMISATION"), QStringLiteral("Optimisation"), QStringLiteral("Code size and speed.")});
    t.add({QStringLiteral("WARNINGS"), QStringLiteral("Warnings"), QStringLiteral("Which warnings are shown.")});
    t.add({QStringLiteral("DEBUGGING"), QStringLiteral("Debugging"), QStringLiteral("Debug information.")});
    t.add({QStringLiteral("LANGUAGE"), QStringLiteral("Language"), QStringLiteral("Language standard.")});
    return t;
}

t_fixture_table base_compiler_flags()
{
    t_fixture_table t(QStringLiteral("base_compiler_flags.xml"),
                      {QStringLiteral("BASE_COMPILER_KEY"), QStringLiteral("FLAG_CATEGORY_KEY"), QStringLiteral("NAME")});
    // Pairs of category key and option. The loop below tags each pair with the GCC base compiler,
    // giving eight rows: three for optimisation, two for warnings, one for debugging and two for
    // the language standard.
    const QList<QPair<QString, QString>> options = {
        {QStringLiteral("OPTIMISATION"), QStringLiteral("-O0")}, {QStringLiteral("OPTIMISATION"), QStringLiteral("-O2")},
        {QStringLiteral("OPTIMISATION"), QStringLiteral("-Os")}, {QStringLiteral("WARNINGS"), QStringLiteral("-Wall")},
        {QStringLiteral("WARNINGS"), QStringLiteral("-Wextra")}, {QStringLiteral("DEBUGGING"), QStringLiteral("-g")},
        {QStringLiteral("LANGUAGE"), QStringLiteral("-std=gnu11")}, {QStringLiteral("LANGUAGE"), QStringLiteral("-std=c++17")},
    };
    for (const auto &[category, option] : options)
        t.add({QStringLiteral("GCC"), category, option});
    return t;
}

// One row per compiler, with eleven values per add call in column order. All four compilers share
// BASE_COMPILER_KEY GCC, an empty ROOT and IGNORE_ROOT T. Only the PC compiler has an empty
// ELF_EXT and links with g++; the cross compilers link with their own gcc driver.
t_fixture_table compilers()
{
    t_fixture_table t(QStringLiteral("compilers.xml"),
                      {QStringLiteral("COMPILERS_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"),
                       QStringLiteral("BASE_COMPILER_KEY"), QStringLiteral("ROOT"), QStringLiteral("ARCHIVER_EXE"),
                       QStringLiteral("LINKER_EXE"), QStringLiteral("OBJECT_SUFFIX"), QStringLiteral("ELF_EXT"),
                       QStringLiteral("PREPROC_EXE"), QStringLiteral("IGNORE_ROOT")});
    // An empty ROOT means the executables are found on the server's search path.
    t.add({QStringLiteral("GCC_PC"), QStringLiteral("gcc (this server)"), QStringLiteral("The server's own C and C++ compiler."),
           QStringLiteral("GCC"), QString(), QStringLiteral("ar"), QStringLiteral("g++"), QStringLiteral(".o"), QString(),
           QStringLiteral("cpp"), QStringLiteral("T")});
    t.add({QStringLiteral("AVR_GCC"), QStringLiteral("avr-gcc"), QStringLiteral("GCC for 8-bit AVR microcontrollers."),
           QStringLiteral("GCC"), QString(), QStringLiteral("avr-ar"), QStringLiteral("avr-gcc"), QStringLiteral(".o"),
           QStringLiteral(".elf"), QStringLiteral("avr-cpp"), QStringLiteral("T")});
    // Links with gcc: Debian's cross compiler comes with newlib's C library, not with a C++ one.
    t.add({QStringLiteral("ARM_GCC"), QStringLiteral("arm-none-eabi-gcc"), QStringLiteral("GCC for ARM Cortex-M."),
           QStringLiteral("GCC"), QString(), QStringLiteral("arm-none-eabi-ar"), QStringLiteral("arm-none-eabi-gcc"),
           QStringLiteral(".o"), QStringLiteral(".elf"), QStringLiteral("arm-none-eabi-cpp"), QStringLiteral("T")});
    t.add({QStringLiteral("MSP430_GCC"), QStringLiteral("msp430-gcc"), QStringLiteral("GCC for TI MSP430."),
           QStringLiteral("GCC"), QString(), QStringLiteral("msp430-ar"), QStringLiteral("msp430-gcc"), QStringLiteral(".o"),
           QStringLiteral(".elf"), QStringLiteral("msp430-cpp"), QStringLiteral("T")});
    return t;
}

// The four architectures. COMPILERS_KEY names the single compiler of each, the same pairing that
// environment_compilers and environment_compiler_flag_defines repeat. The ID column is not always
// the lower-cased key: ARM's ID is sam.
t_fixture_table environments()
{
    t_fixture_table t(QStringLiteral("environment.xml"),
                      {QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"),
                       QStringLiteral("ID"), QStringLiteral("ROOT"), QStringLiteral("COMPILERS_KEY")});
    t.add({QStringLiteral("PC"), QStringLiteral("PC"), QStringLiteral("Programs that run on a PC."), QStringLiteral("pc"),
           QString(), QStringLiteral("GCC_PC")});
    t.add({QStringLiteral("AVR"), QStringLiteral("AVR"), QStringLiteral("8-bit AVR microcontrollers."), QStringLiteral("avr"),
           QString(), QStringLiteral("AVR_GCC")});
    t.add({QStringLiteral("ARM"), QStringLiteral("ARM Cortex-M"), QStringLiteral("32-bit ARM microcontrollers."),
           QStringLiteral("sam"), QString(), QStringLiteral("ARM_GCC")});
    t.add({QStringLiteral("MSP430"), QStringLiteral("MSP430"), QStringLiteral("16-bit TI microcontrollers."),
           QStringLiteral("msp430"), QString(), QStringLiteral("MSP430_GCC")});
    return t;
}

// Pairs each environment with its compiler, one row per environment, matching the COMPILERS_KEY
// column of environments row for row.
t_fixture_table environment_compilers()
{
    t_fixture_table t(QStringLiteral("environment_compiler.xml"), {QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("COMPILERS_KEY")});
    t.add({QStringLiteral("PC"), QStringLiteral("GCC_PC")});
    t.add({QStringLiteral("AVR"), QStringLiteral("AVR_GCC")});
    t.add({QStringLiteral("ARM"), QStringLiteral("ARM_GCC")});
    t.add({QStringLiteral("MSP430"), QStringLiteral("MSP430_GCC")});
    return t;
}

// Which file each compiler leaves per memory type, and the steps that make them from the
// linked image. $(ELF) is the linked image, $(OUTPUT) the output file of the step's memory type.
t_fixture_table compiler_output_files()
{
    // Every compiler has a PROGRAM and an ELF output; only AVR_GCC also has EEPROM. For GCC_PC
    // both outputs name the file program, since compiler_post_links has no PC step and the linked
    // executable is the program itself. The cross compilers name a separate .hex or .bin file for
    // PROGRAM.
    t_fixture_table t(QStringLiteral("compiler_output_files.xml"),
                      {QStringLiteral("COMPILERS_KEY"), QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("OUTPUT_TYPE"),
                       QStringLiteral("FILENAME")});
    t.add({QStringLiteral("GCC_PC"), QStringLiteral("PC"), QStringLiteral("PROGRAM"), QStringLiteral("program")});
    t.add({QStringLiteral("GCC_PC"), QStringLiteral("PC"), QStringLiteral("ELF"), QStringLiteral("program")});
    t.add({QStringLiteral("AVR_GCC"), QStringLiteral("AVR"), QStringLiteral("PROGRAM"), QStringLiteral("program.hex")});
    t.add({QStringLiteral("AVR_GCC"), QStringLiteral("AVR"), QStringLiteral("EEPROM"), QStringLiteral("eeprom.hex")});
    t.add({QStringLiteral("AVR_GCC"), QStringLiteral("AVR"), QStringLiteral("ELF"), QStringLiteral("program.elf")});
    t.add({QStringLiteral("ARM_GCC"), QStringLiteral("ARM"), QStringLiteral("PROGRAM"), QStringLiteral("program.bin")});
    t.add({QStringLiteral("ARM_GCC"), QStringLiteral("ARM"), QStringLiteral("ELF"), QStringLiteral("program.elf")});
    t.add({QStringLiteral("MSP430_GCC"), QStringLiteral("MSP430"), QStringLiteral("PROGRAM"), QStringLiteral("program.hex")});
    t.add({QStringLiteral("MSP430_GCC"), QStringLiteral("MSP430"), QStringLiteral("ELF"), QStringLiteral("program.elf")});
    return t;
}

// One conversion step for each output type that is not the linked image. Each row matches a
// compiler_output_files row with the same compiler, environment and type, and the ELF type never
// has a step. TASK is the executable that runs the step.
t_fixture_table compiler_post_links()
{
    t_fixture_table t(QStringLiteral("compiler_post_link.xml"),
                      {QStringLiteral("COMPILERS_KEY"), QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("OUTPUT_TYPE"),
                       QStringLiteral("NAME"), QStringLiteral("TASK"), QStringLiteral("FLAGS")});
    // -R .eeprom drops the EEPROM section, so the program hex holds flash contents only. The
    // EEPROM step below keeps that section alone with -j.
    t.add({QStringLiteral("AVR_GCC"), QStringLiteral("AVR"), QStringLiteral("PROGRAM"), QStringLiteral("Program memory (Intel hex)"),
           QStringLiteral("avr-objcopy"), QStringLiteral("-O ihex -R .eeprom $(ELF) $(OUTPUT)")});
    // The EEPROM section is marked loadable and its load address is moved to 0, so objcopy writes
    // it into the hex from offset zero. --no-change-warnings keeps objcopy quiet when a program
    // has no .eeprom section to move.
    t.add({QStringLiteral("AVR_GCC"), QStringLiteral("AVR"), QStringLiteral("EEPROM"), QStringLiteral("EEPROM (Intel hex)"),
           QStringLiteral("avr-objcopy"),
           QStringLiteral("-O ihex -j .eeprom --set-section-flags=.eeprom=alloc,load --no-change-warnings "
                          "--change-section-lma .eeprom=0 $(ELF) $(OUTPUT)")});
    // ARM boards get a raw binary image instead of Intel hex, which matches the program.bin name
    // in compiler_output_files.
    t.add({QStringLiteral("ARM_GCC"), QStringLiteral("ARM"), QStringLiteral("PROGRAM"), QStringLiteral("Program memory (binary)"),
           QStringLiteral("arm-none-eabi-objcopy"), QStringLiteral("-O binary $(ELF) $(OUTPUT)")});
    t.add({QStringLiteral("MSP430_GCC"), QStringLiteral("MSP430"), QStringLiteral("PROGRAM"), QStringLiteral("Program memory (Intel hex)"),
           QStringLiteral("msp430-objcopy"), QStringLiteral("-O ihex $(ELF) $(OUTPUT)")});
    return t;
}

// Manufacturer keys referred to by family rows; at least one family uses each of the four keys.
t_fixture_table manufacturers()
{
    t_fixture_table t(QStringLiteral("manufacturer.xml"),
                      {QStringLiteral("MANUFACTURER_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION")});
    t.add({QStringLiteral("ATMEL"), QStringLiteral("Atmel"), QStringLiteral("AVR and SAM microcontrollers.")});
    t.add({QStringLiteral("ST"), QStringLiteral("STMicroelectronics"), QStringLiteral("STM32 microcontrollers.")});
    t.add({QStringLiteral("TI"), QStringLiteral("Texas Instruments"), QStringLiteral("MSP430 microcontrollers.")});
    t.add({QStringLiteral("INTEL"), QStringLiteral("Intel"), QStringLiteral("PC processors and the 8051.")});
    return t;
}

// Each family ties its devices to an environment and a manufacturer. COMPILER_PLATFORM is a
// lower-case word, arm for both ARM families even though the ARM environment's ID is sam. No
// device row names MCS51, so no board can reach that family.
t_fixture_table families()
{
    t_fixture_table t(QStringLiteral("family.xml"),
                      {QStringLiteral("FAMILY_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"),
                       QStringLiteral("COMPILER_PLATFORM"), QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("MANUFACTURER_KEY")});
    t.add({QStringLiteral("MEGAAVR"), QStringLiteral("megaAVR"), QStringLiteral("ATmega devices."), QStringLiteral("avr"),
           QStringLiteral("AVR"), QStringLiteral("ATMEL")});
    t.add({QStringLiteral("SAM3X"), QStringLiteral("SAM3X"), QStringLiteral("Cortex-M3 devices."), QStringLiteral("arm"),
           QStringLiteral("ARM"), QStringLiteral("ATMEL")});
    t.add({QStringLiteral("STM32F1"), QStringLiteral("STM32F1"), QStringLiteral("Cortex-M3 devices."), QStringLiteral("arm"),
           QStringLiteral("ARM"), QStringLiteral("ST")});
    t.add({QStringLiteral("MSP430G2"), QStringLiteral("MSP430G2"), QStringLiteral("Value line devices."),
           QStringLiteral("msp430"), QStringLiteral("MSP430"), QStringLiteral("TI")});
    t.add({QStringLiteral("X86_64"), QStringLiteral("x86-64"), QStringLiteral("PC processors."), QStringLiteral("pc"),
           QStringLiteral("PC"), QStringLiteral("INTEL")});
    // A family that no architecture of this server builds for.
    t.add({QStringLiteral("MCS51"), QStringLiteral("MCS-51"), QStringLiteral("8051 devices."), QString(), QString(),
           QStringLiteral("INTEL")});
    return t;
}

// Devices with their family. HOST_CPU belongs to X86_64 and so to the PC environment; it is the
// device of the PC_HOST board.
t_fixture_table devices()
{
    t_fixture_table t(QStringLiteral("device.xml"),
                      {QStringLiteral("DEVICE_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"), QStringLiteral("FAMILY_KEY")});
    t.add({QStringLiteral("ATMEGA328P"), QStringLiteral("atmega328p"), QStringLiteral("32 KB flash, 1 KB EEPROM."),
           QStringLiteral("MEGAAVR")});
    t.add({QStringLiteral("ATMEGA2560"), QStringLiteral("atmega2560"), QStringLiteral("256 KB flash, 4 KB EEPROM."),
           QStringLiteral("MEGAAVR")});
    t.add({QStringLiteral("ATSAM3X8E"), QStringLiteral("atsam3x8e"), QStringLiteral("512 KB flash."), QStringLiteral("SAM3X")});
    t.add({QStringLiteral("STM32F103CB"), QStringLiteral("stm32f103cb"), QStringLiteral("128 KB flash."), QStringLiteral("STM32F1")});
    t.add({QStringLiteral("MSP430G2553"), QStringLiteral("msp430g2553"), QStringLiteral("16 KB flash."), QStringLiteral("MSP430G2")});
    t.add({QStringLiteral("HOST_CPU"), QStringLiteral("host processor"), QStringLiteral("The processor of the PC."),
           QStringLiteral("X86_64")});
    return t;
}

// Per-device values for the part and signature fields. Only the two ATMEGA devices have a
// signature, and HOST_CPU has no row at all. The $(_DEVICE_part) placeholder occurs only in AVR
// command templates, and every device an AVR board uses has a part value.
t_fixture_table device_field_values()
{
    t_fixture_table t(QStringLiteral("device_field_data.xml"),
                      {QStringLiteral("DEVICE_KEY"), QStringLiteral("FIELDNAME"), QStringLiteral("FIELD_VALUE")});
    t.add({QStringLiteral("ATMEGA328P"), QStringLiteral("part"), QStringLiteral("m328p")});
    t.add({QStringLiteral("ATMEGA328P"), QStringLiteral("signature"), QStringLiteral("0x1e950f")});
    t.add({QStringLiteral("ATMEGA2560"), QStringLiteral("part"), QStringLiteral("m2560")});
    t.add({QStringLiteral("ATMEGA2560"), QStringLiteral("signature"), QStringLiteral("0x1e9801")});
    t.add({QStringLiteral("ATSAM3X8E"), QStringLiteral("part"), QStringLiteral("at91sam3x8e")});
    t.add({QStringLiteral("STM32F103CB"), QStringLiteral("part"), QStringLiteral("stm32f103cb")});
    t.add({QStringLiteral("MSP430G2553"), QStringLiteral("part"), QStringLiteral("msp430g2553")});
    return t;
}

// Bootloader keys named by boards. Three boards use NONE, and every other key except none is used
// by exactly one board.
t_fixture_table bootloaders()
{
    t_fixture_table t(QStringLiteral("bootloader.xml"), {QStringLiteral("BOOTLOADER_KEY"), QStringLiteral("NAME")});
    t.add({QStringLiteral("NONE"), QStringLiteral("none")});
    t.add({QStringLiteral("OPTIBOOT"), QStringLiteral("optiboot")});
    t.add({QStringLiteral("ATMEGABOOT"), QStringLiteral("ATmegaBOOT")});
    t.add({QStringLiteral("STK500V2"), QStringLiteral("stk500v2")});
    t.add({QStringLiteral("SAM_BA"), QStringLiteral("SAM-BA")});
    t.add({QStringLiteral("MAPLE_DFU"), QStringLiteral("maple DFU")});
    return t;
}

// Each board names a bootloader, a programmer and a device by key, plus a picture file. Programmer
// keys are written exactly as in programmer_rows, mixed letter case included. Following the keys
// from UNO_LIKE: device ATMEGA328P, family MEGAAVR, environment AVR, compiler AVR_GCC, option set
// AVR_GCC_SET, with programmer WIRING_KEY.
t_fixture_table boards()
{
    t_fixture_table t(QStringLiteral("board_summary.xml"),
                      {QStringLiteral("BOARD_SUMMARY_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"),
                       QStringLiteral("BOOTLOADER_KEY"), QStringLiteral("PROGRAMMERS_KEY"), QStringLiteral("DEVICE_KEY"),
                       QStringLiteral("IMAGE_FILE")});
    t.add({QStringLiteral("UNO_LIKE"), QStringLiteral("Uno"), QStringLiteral("ATmega328P at 16 MHz with a USB serial bridge."),
           QStringLiteral("OPTIBOOT"), QStringLiteral("WIRING_KEY"), QStringLiteral("ATMEGA328P"), QStringLiteral("uno.png")});
    t.add({QStringLiteral("NANO_LIKE"), QStringLiteral("Nano"), QStringLiteral("ATmega328P at 16 MHz on a small board."),
           QStringLiteral("ATMEGABOOT"), QStringLiteral("WIRING_KEY"), QStringLiteral("ATMEGA328P"), QStringLiteral("nano.png")});
    t.add({QStringLiteral("MEGA_LIKE"), QStringLiteral("Mega 2560"), QStringLiteral("ATmega2560 at 16 MHz."),
           QStringLiteral("STK500V2"), QStringLiteral("WIRING_KEY"), QStringLiteral("ATMEGA2560"), QStringLiteral("mega.png")});
    // Uses the same device as UNO_LIKE and NANO_LIKE but programmer usb_asp_key. Its templates
    // read $(_DEVICE_part) and contain no board upload placeholder.
    t.add({QStringLiteral("BREADBOARD_328P"), QStringLiteral("ATmega328P on a breadboard"),
           QStringLiteral("ATmega328P at 8 MHz, programmed through USBasp."), QStringLiteral("NONE"),
           QStringLiteral("usb_asp_key"), QStringLiteral("ATMEGA328P"), QStringLiteral("breadboard.png")});
    t.add({QStringLiteral("DUE_LIKE"), QStringLiteral("Due"), QStringLiteral("ATSAM3X8E at 84 MHz."), QStringLiteral("SAM_BA"),
           QStringLiteral("BOSSAC_KEY"), QStringLiteral("ATSAM3X8E"), QStringLiteral("due.png")});
    t.add({QStringLiteral("MAPLE_LIKE"), QStringLiteral("Maple"), QStringLiteral("STM32F103CB at 72 MHz."),
           QStringLiteral("MAPLE_DFU"), QStringLiteral("DFUTIL_KEY"), QStringLiteral("STM32F103CB"), QStringLiteral("maple.png")});
    t.add({QStringLiteral("LAUNCHPAD_G2"), QStringLiteral("LaunchPad MSP430G2"), QStringLiteral("MSP430G2553 at 16 MHz."),
           QStringLiteral("NONE"), QStringLiteral("MSPDEBUG_KEY"), QStringLiteral("MSP430G2553"), QStringLiteral("launchpad.png")});
    // PC_HOST uses IDE_CONSOLE_KEY, whose programmer row has an empty path and name; its only
    // template is $(FILENAME) alone.
    t.add({QStringLiteral("PC_HOST"), QStringLiteral("This PC"), QStringLiteral("A console program for the PC."),
           QStringLiteral("NONE"), QStringLiteral("IDE_CONSOLE_KEY"), QStringLiteral("HOST_CPU"), QStringLiteral("pc.png")});
    return t;
}

// Field values per board, 38 rows: seven for each of the four AVR boards, three for each of the
// other three microcontroller boards, and one for PC_HOST. Values are stored as text exactly as
// written, including the L suffix of the clock figures.
t_fixture_table board_field_values()
{
    t_fixture_table t(QStringLiteral("board_field_data.xml"),
                      {QStringLiteral("BOARD_SUMMARY_KEY"), QStringLiteral("FIELDNAME"), QStringLiteral("FIELD_VALUE")});
    // Adds the seven AVR fields for one board, in the order environment_fields lists them for AVR.
    // The lambda captures the table by reference, so its rows land in t.
    const auto avr = [&t](const QString &board, const QString &mcu, const QString &f_cpu, const QString &name,
                          const QString &variant, const QString &protocol, const QString &speed, const QString &max_size) {
        t.add({board, QStringLiteral("build_mcu"), mcu});
        t.add({board, QStringLiteral("build_f_cpu"), f_cpu});
        t.add({board, QStringLiteral("build_board"), name});
        t.add({board, QStringLiteral("build_variant"), variant});
        t.add({board, QStringLiteral("upload_protocol"), protocol});
        t.add({board, QStringLiteral("upload_speed"), speed});
        t.add({board, QStringLiteral("upload_maximum_size"), max_size});
    };
    avr(QStringLiteral("UNO_LIKE"), QStringLiteral("atmega328p"), QStringLiteral("16000000L"), QStringLiteral("AVR_UNO"),
        QStringLiteral("standard"), QStringLiteral("arduino"), QStringLiteral("115200"), QStringLiteral("32256"));
    avr(QStringLiteral("NANO_LIKE"), QStringLiteral("atmega328p"), QStringLiteral("16000000L"), QStringLiteral("AVR_NANO"),
        QStringLiteral("eightanaloginputs"), QStringLiteral("arduino"), QStringLiteral("57600"), QStringLiteral("30720"));
    avr(QStringLiteral("MEGA_LIKE"), QStringLiteral("atmega2560"), QStringLiteral("16000000L"), QStringLiteral("AVR_MEGA2560"),
        QStringLiteral("mega"), QStringLiteral("wiring"), QStringLiteral("115200"), QStringLiteral("253952"));
    // The only WIRING_KEY-free AVR board. Only the WIRING_KEY templates contain
    // _BOARD_upload_speed and _BOARD_upload_protocol, so these two values appear in none of this
    // board's programmer templates.
    avr(QStringLiteral("BREADBOARD_328P"), QStringLiteral("atmega328p"), QStringLiteral("8000000L"),
        QStringLiteral("AVR_BREADBOARD"), QStringLiteral("standard"), QStringLiteral("usbasp"), QStringLiteral("0"),
        QStringLiteral("32768"));
    // Adds the three fields shared by the ARM and MSP430 boards, again in environment_fields
    // order.
    const auto other = [&t](const QString &board, const QString &mcu, const QString &f_cpu, const QString &name) {
        t.add({board, QStringLiteral("build_mcu"), mcu});
        t.add({board, QStringLiteral("build_f_cpu"), f_cpu});
        t.add({board, QStringLiteral("build_board"), name});
    };
    // Both ARM boards give cortex-m3 as build_mcu, the value the ARM option set places after
    // -mcpu=. The MSP430 board's build_mcu is a device name that follows -mmcu=.
    other(QStringLiteral("DUE_LIKE"), QStringLiteral("cortex-m3"), QStringLiteral("84000000L"), QStringLiteral("SAM_DUE"));
    other(QStringLiteral("MAPLE_LIKE"), QStringLiteral("cortex-m3"), QStringLiteral("72000000L"), QStringLiteral("STM32_MAPLE"));
    other(QStringLiteral("LAUNCHPAD_G2"), QStringLiteral("msp430g2553"), QStringLiteral("16000000L"),
          QStringLiteral("MSP430_LAUNCHPAD"));
    // PC_HOST gets only build_board, the one field environment_fields lists for PC. None of the
    // PC_GCC_SET options contains a board placeholder.
    t.add({QStringLiteral("PC_HOST"), QStringLiteral("build_board"), QStringLiteral("PC_HOST")});
    return t;
}

// Linker scripts per board. A board may have several rows, as MAPLE_LIKE has two; the AVR, MSP430
// and PC boards have none.
t_fixture_table board_link_scripts()
{
    t_fixture_table t(QStringLiteral("board_link_script.xml"), {QStringLiteral("BOARD_SUMMARY_KEY"), QStringLiteral("LINKER_SCRIPT")});
    t.add({QStringLiteral("DUE_LIKE"), QStringLiteral("flash.ld")});
    t.add({QStringLiteral("MAPLE_LIKE"), QStringLiteral("flash.ld")});
    t.add({QStringLiteral("MAPLE_LIKE"), QStringLiteral("ram.ld")});
    return t;
}

// Which compiler builds each device. Every device is paired with the compiler of its family's
// environment, and each compiler appears with at least one device.
t_fixture_table compiler_devices()
{
    t_fixture_table t(QStringLiteral("compiler_device.xml"), {QStringLiteral("COMPILERS_KEY"), QStringLiteral("DEVICE_KEY")});
    t.add({QStringLiteral("AVR_GCC"), QStringLiteral("ATMEGA328P")});
    t.add({QStringLiteral("AVR_GCC"), QStringLiteral("ATMEGA2560")});
    t.add({QStringLiteral("ARM_GCC"), QStringLiteral("ATSAM3X8E")});
    t.add({QStringLiteral("ARM_GCC"), QStringLiteral("STM32F103CB")});
    t.add({QStringLiteral("MSP430_GCC"), QStringLiteral("MSP430G2553")});
    t.add({QStringLiteral("GCC_PC"), QStringLiteral("HOST_CPU")});
    return t;
}

// ---- Programmers ----

struct t_programmer_row
{
    // The PROGRAMMERS_KEY that boards and template_rows name, in the same mixed letter case they
    // use.
    const char *key;
    const char *name;
    // Copied as is into EXE_PATH; empty only for the two console programmers.
    const char *exe_path;
    // Copied as is into EXE_NAME. WINBATCH_KEY's name carries its file extension, and the console
    // programmers leave it empty.
    const char *exe_name;
};

// Fifteen programmers as Latin-1 literals; the array order becomes the row order of
// programmers.xml. Every key here has at least one row in template_rows, and every programmer key
// a board names is among them.
const t_programmer_row programmer_rows[] = {
    {"WIRING_KEY", "avrdude (serial bootloader)", "avrdude", "avrdude"},
    {"arduino_isp_key", "Arduino as ISP", "avrdude", "avrdude"},
    {"avrispmk2_key", "AVRISP mkII", "avrdude", "avrdude"},
    {"avrisp_key", "AVRISP", "avrdude", "avrdude"},
    {"parallel_programmer_key", "Parallel programmer", "avrdude", "avrdude"},
    {"usb_asp_key", "USBasp", "avrdude", "avrdude"},
    {"usb_tiny_isp_key", "USBtinyISP", "avrdude", "avrdude"},
    {"atprogram_avrispmk2_key", "atprogram with AVRISP mkII", "atprogram", "atprogram"},
    {"WINBATCH_KEY", "Batch file", "winbatch", "winbatch.bat"},
    {"BOSSAC_KEY", "bossac", "bossac", "bossac"},
    {"DFUTIL_KEY", "dfu-util", "dfu-util", "dfu-util"},
    {"MSPDEBUG_KEY", "mspdebug", "mspdebug", "mspdebug"},
    {"IDE_CONSOLE_KEY", "Run on this PC", "", ""},
    {"IDE_LINUX_CONSOLE_KEY", "Run on a Linux PC", "", ""},
    {"ARDUINO_INTEL_X86", "Shell script (x86 boards)", "x86", "bash"},
};

// Turns each programmer_rows entry into a row of four strings, adding and dropping nothing.
t_fixture_table programmers()
{
    t_fixture_table t(QStringLiteral("programmers.xml"),
                      {QStringLiteral("PROGRAMMERS_KEY"), QStringLiteral("NAME"), QStringLiteral("EXE_PATH"),
                       QStringLiteral("EXE_NAME")});
    for (const t_programmer_row &row : programmer_rows)
        t.add({QString::fromLatin1(row.key), QString::fromLatin1(row.name), QString::fromLatin1(row.exe_path),
               QString::fromLatin1(row.exe_name)});
    return t;
}

// Command templates per architecture, programmer and memory type.
struct t_template_row
{
    // The ENVIRONMENT_KEY the template applies to. Together with programmer it forms the pair that
    // environment_programmers lists once.
    const char *environment;
    const char *programmer;
    // PROGRAM, EEPROM or ELF, the same words as the OUTPUT_TYPE column of compiler_output_files.
    const char *memory;
    // The argument text with $(...) placeholders, copied unchanged into FLAGS.
    const char *flags;
};

// Twenty-one templates for fifteen environment and programmer pairs. A programmer has an EEPROM
// template only where a row says so, and the MSP430 programmer has a PROGRAM row and an ELF row.
// The WIRING_KEY and atprogram rows contain board fields such as upload_protocol or build_mcu;
// most other AVR rows contain the device's part instead.
const t_template_row template_rows[] = {
    {"AVR", "WIRING_KEY", "PROGRAM",
     "-C$(PROGRAMMER_PATH)/avrdude.conf -v -p$(_BOARD_build_mcu) -c$(_BOARD_upload_protocol) -P$(COM_PORT) "
     "-b$(_BOARD_upload_speed) -D -Uflash:w:$(FILENAME):i"},
    {"AVR", "WIRING_KEY", "EEPROM",
     "-C$(PROGRAMMER_PATH)/avrdude.conf -v -p$(_BOARD_build_mcu) -c$(_BOARD_upload_protocol) -P$(COM_PORT) "
     "-b$(_BOARD_upload_speed) -D -Ueeprom:w:$(FILENAME):i"},
    {"AVR", "arduino_isp_key", "PROGRAM",
     "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cstk500v1 -P$(COM_PORT) -b19200 -Uflash:w:$(FILENAME):i"},
    {"AVR", "arduino_isp_key", "EEPROM",
     "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cstk500v1 -P$(COM_PORT) -b19200 -Ueeprom:w:$(FILENAME):i"},
    {"AVR", "avrispmk2_key", "PROGRAM", "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cavrispmkII -Pusb -Uflash:w:$(FILENAME):i"},
    {"AVR", "avrispmk2_key", "EEPROM", "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cavrispmkII -Pusb -Ueeprom:w:$(FILENAME):i"},
    {"AVR", "avrisp_key", "PROGRAM", "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cavrisp -P$(COM_PORT) -Uflash:w:$(FILENAME):i"},
    {"AVR", "parallel_programmer_key", "PROGRAM", "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cbsd -Uflash:w:$(FILENAME):i"},
    {"AVR", "usb_asp_key", "PROGRAM", "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cusbasp -Uflash:w:$(FILENAME):i"},
    {"AVR", "usb_asp_key", "EEPROM", "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cusbasp -Ueeprom:w:$(FILENAME):i"},
    {"AVR", "usb_tiny_isp_key", "PROGRAM", "-C$(PROGRAMMER_PATH)/avrdude.conf -p$(_DEVICE_part) -cusbtiny -Uflash:w:$(FILENAME):i"},
    {"AVR", "atprogram_avrispmk2_key", "PROGRAM", "-t avrispmk2 -d $(_BOARD_build_mcu) -i isp program -f $(FILENAME) --verify"},
    {"AVR", "atprogram_avrispmk2_key", "EEPROM", "-t avrispmk2 -d $(_BOARD_build_mcu) -i isp program --eeprom -f $(FILENAME)"},
    {"AVR", "WINBATCH_KEY", "PROGRAM", "$(FILENAME) $(COM_PORT)"},
    {"PC", "IDE_CONSOLE_KEY", "PROGRAM", "$(FILENAME)"},
    {"PC", "IDE_LINUX_CONSOLE_KEY", "PROGRAM", "$(FILENAME)"},
    {"PC", "ARDUINO_INTEL_X86", "PROGRAM", "$(PROGRAMMER_PATH)/upload.sh $(FILENAME) $(COM_PORT)"},
    // bossac takes its boolean options joined to them ("-U false" would be a file name).
    {"ARM", "BOSSAC_KEY", "PROGRAM", "-i -d --port=$(COM_PORT) --usb-port=false -e -w -v -b $(FILENAME) -R"},
    {"ARM", "DFUTIL_KEY", "PROGRAM", "-d 1eaf:0003 -a 1 -D $(FILENAME) -R"},
    {"MSP430", "MSPDEBUG_KEY", "PROGRAM", "$(MSPDEBUG_LIB) --allow-fw-update \"prog $(FILENAME)\""},
    {"MSP430", "MSPDEBUG_KEY", "ELF", "$(MSPDEBUG_LIB) \"prog $(FILENAME)\""},
};

// Derives the environment and programmer pairs of template_rows without repeats, in first-seen
// order. Example: AVR with WIRING_KEY appears for both PROGRAM and EEPROM but gives one row, so
// the 21 templates yield 15 rows.
t_fixture_table environment_programmers()
{
    t_fixture_table t(QStringLiteral("environment_programmers.xml"), {QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("PROGRAMMERS_KEY")});
    for (const t_template_row &row : template_rows) {
        const QString environment = QString::fromLatin1(row.environment);
        const QString programmer = QString::fromLatin1(row.programmer);
        bool listed = false;
        // Scans the rows built so far; listed stays true once a match is found. at(0) and at(1)
        // exist because every row added here has two values.
        for (const QStringList &existing : std::as_const(t.rows))
            listed = listed || (existing.at(0) == environment && existing.at(1) == programmer);
        if (!listed)
            t.add({environment, programmer});
    }
    return t;
}

// One row per template row, 21 in all, in array order. Unlike environment_programmers, nothing is
// merged.
t_fixture_table environment_programmer_flags()
{
    t_fixture_table t(QStringLiteral("environment_programmers_flags.xml"),
                      {QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("PROGRAMMERS_KEY"), QStringLiteral("MEMORY_TYPE"),
                       QStringLiteral("FLAGS")});
    for (const t_template_row &row : template_rows)
        t.add({QString::fromLatin1(row.environment), QString::fromLatin1(row.programmer), QString::fromLatin1(row.memory),
               QString::fromLatin1(row.flags)});
    return t;
}

// ---- Build option sets ----

t_fixture_table flag_defines()
{
    // Four option sets, one per compiler. The tables below key their options by
    // FILE_FLAG_DEFINE_KEY.
    t_fixture_table t(QStringLiteral("file_flag_define.xml"), {QStringLiteral("FILE_FLAG_DEFINE_KEY"), QStringLiteral("NAME")});
    t.add({QStringLiteral("PC_GCC_SET"), QStringLiteral("gcc on the PC")});
    t.add({QStringLiteral("AVR_GCC_SET"), QStringLiteral("avr-gcc")});
    t.add({QStringLiteral("ARM_GCC_SET"), QStringLiteral("arm-none-eabi-gcc")});
    t.add({QStringLiteral("MSP430_GCC_SET"), QStringLiteral("msp430-gcc")});
    return t;
}

// Ties each option set to exactly one compiler and environment, the same pairs as
// environment_compilers.
t_fixture_table environment_compiler_flag_defines()
{
    t_fixture_table t(QStringLiteral("environment_compiler_file_flag_define.xml"),
                      {QStringLiteral("FILE_FLAG_DEFINE_KEY"), QStringLiteral("COMPILERS_KEY"), QStringLiteral("ENVIRONMENT_KEY")});
    t.add({QStringLiteral("PC_GCC_SET"), QStringLiteral("GCC_PC"), QStringLiteral("PC")});
    t.add({QStringLiteral("AVR_GCC_SET"), QStringLiteral("AVR_GCC"), QStringLiteral("AVR")});
    t.add({QStringLiteral("ARM_GCC_SET"), QStringLiteral("ARM_GCC"), QStringLiteral("ARM")});
    t.add({QStringLiteral("MSP430_GCC_SET"), QStringLiteral("MSP430_GCC"), QStringLiteral("MSP430")});
    return t;
}

// Compile options per option set and file type; POSITION numbers the rows within a set from 1.
// MSP430_GCC_SET has a C row only, and ARM_GCC_SET has no assembler row.
t_fixture_table defined_file_flags()
{
    t_fixture_table t(QStringLiteral("defined_file_flag_list.xml"),
                      {QStringLiteral("FILE_FLAG_DEFINE_KEY"), QStringLiteral("FILE_TYPE_KEY"), QStringLiteral("OPTIONS"),
                       QStringLiteral("POSITION")});
    t.add({QStringLiteral("PC_GCC_SET"), QStringLiteral("C_SOURCE"), QStringLiteral("-O2 -Wall -std=gnu11"), QStringLiteral("1")});
    t.add({QStringLiteral("PC_GCC_SET"), QStringLiteral("CPP_SOURCE"), QStringLiteral("-O2 -Wall -std=c++17"), QStringLiteral("2")});
    // Options shared by the AVR C and C++ rows. Example: the C row's OPTIONS is this text followed
    // by " -std=gnu11", which gives "-Os -Wall -mmcu=$(_BOARD_build_mcu) -ffunction-sections
    // -fdata-sections -std=gnu11".
    const QString avr_common = QStringLiteral("-Os -Wall -mmcu=$(_BOARD_build_mcu) -ffunction-sections -fdata-sections");
    t.add({QStringLiteral("AVR_GCC_SET"), QStringLiteral("C_SOURCE"), avr_common + QStringLiteral(" -std=gnu11"), QStringLiteral("1")});
    t.add({QStringLiteral("AVR_GCC_SET"), QStringLiteral("CPP_SOURCE"),
           avr_common + QStringLiteral(" -std=gnu++11 -fno-exceptions"), QStringLiteral("2")});
    // The assembler row does not use avr_common. It only selects the preprocessed assembler
    // language and the device.
    t.add({QStringLiteral("AVR_GCC_SET"), QStringLiteral("ASM_SOURCE"),
           QStringLiteral("-x assembler-with-cpp -mmcu=$(_BOARD_build_mcu)"), QStringLiteral("3")});
    t.add({QStringLiteral("ARM_GCC_SET"), QStringLiteral("C_SOURCE"), QStringLiteral("-Os -mcpu=$(_BOARD_build_mcu) -mthumb"),
           QStringLiteral("1")});
    t.add({QStringLiteral("ARM_GCC_SET"), QStringLiteral("CPP_SOURCE"),
           QStringLiteral("-Os -mcpu=$(_BOARD_build_mcu) -mthumb -fno-exceptions"), QStringLiteral("2")});
    t.add({QStringLiteral("MSP430_GCC_SET"), QStringLiteral("C_SOURCE"), QStringLiteral("-Os -mmcu=$(_BOARD_build_mcu)"),
           QStringLiteral("1")});
    return t;
}

// The executable that compiles each file type; file types without a row are not compiled.
t_fixture_table defined_file_actions()
{
    // Covers exactly the option set and file type pairs of defined_file_flags, eight in all.
    // C_HEADER, BASIC_SOURCE and BPP_SOURCE have no row in any set.
    t_fixture_table t(QStringLiteral("defined_file_action.xml"),
                      {QStringLiteral("FILE_FLAG_DEFINE_KEY"), QStringLiteral("FILE_TYPE_KEY"), QStringLiteral("COMPILE_EXE")});
    t.add({QStringLiteral("PC_GCC_SET"), QStringLiteral("C_SOURCE"), QStringLiteral("gcc")});
    t.add({QStringLiteral("PC_GCC_SET"), QStringLiteral("CPP_SOURCE"), QStringLiteral("g++")});
    t.add({QStringLiteral("AVR_GCC_SET"), QStringLiteral("C_SOURCE"), QStringLiteral("avr-gcc")});
    t.add({QStringLiteral("AVR_GCC_SET"), QStringLiteral("CPP_SOURCE"), QStringLiteral("avr-g++")});
    // Assembler sources also go through avr-gcc, with the -x assembler-with-cpp option taken from
    // defined_file_flags.
    t.add({QStringLiteral("AVR_GCC_SET"), QStringLiteral("ASM_SOURCE"), QStringLiteral("avr-gcc")});
    t.add({QStringLiteral("ARM_GCC_SET"), QStringLiteral("C_SOURCE"), QStringLiteral("arm-none-eabi-gcc")});
    t.add({QStringLiteral("ARM_GCC_SET"), QStringLiteral("CPP_SOURCE"), QStringLiteral("arm-none-eabi-g++")});
    t.add({QStringLiteral("MSP430_GCC_SET"), QStringLiteral("C_SOURCE"), QStringLiteral("msp430-gcc")});
    return t;
}

// Builds the option tables that have only a set key, a NAME and, optionally, POSITION. Each row
// given must carry three values when with_position is true and two otherwise, in that column
// order.
t_fixture_table set_option_list(const QString &table_name, const QList<QStringList> &rows, bool with_position)
{
    QStringList columns{QStringLiteral("FILE_FLAG_DEFINE_KEY"), QStringLiteral("NAME")};
    if (with_position)
        columns.append(QStringLiteral("POSITION"));
    t_fixture_table t(table_name, columns);
    for (const QStringList &row : rows)
        t.add(row);
    return t;
}

// Link options per set, numbered from 1 within each set. One NAME may hold several space-separated
// options, as the ARM -mcpu row does. MSP430 has one row, and PC has only -lm.
t_fixture_table defined_link_flags()
{
    return set_option_list(QStringLiteral("defined_link_flags.xml"),
                           {{QStringLiteral("PC_GCC_SET"), QStringLiteral("-lm"), QStringLiteral("1")},
                            {QStringLiteral("AVR_GCC_SET"), QStringLiteral("-mmcu=$(_BOARD_build_mcu)"), QStringLiteral("1")},
                            {QStringLiteral("AVR_GCC_SET"), QStringLiteral("-Wl,--gc-sections"), QStringLiteral("2")},
                            {QStringLiteral("AVR_GCC_SET"), QStringLiteral("-Os"), QStringLiteral("3")},
                            {QStringLiteral("ARM_GCC_SET"), QStringLiteral("-mcpu=$(_BOARD_build_mcu) -mthumb"), QStringLiteral("1")},
                            {QStringLiteral("ARM_GCC_SET"), QStringLiteral("-Wl,--gc-sections"), QStringLiteral("2")},
                            // newlib's system calls as stubs for a board without an operating
                            // system, found whichever library asks for them.
                            {QStringLiteral("ARM_GCC_SET"), QStringLiteral("-Wl,--start-group -lc -lnosys -Wl,--end-group"),
                             QStringLiteral("3")},
                            {QStringLiteral("MSP430_GCC_SET"), QStringLiteral("-mmcu=$(_BOARD_build_mcu)"), QStringLiteral("1")}},
                           true);
}

// Preprocessor names per set, given without -D. With UNO_LIKE's build_board value AVR_UNO in its
// placeholder, the second AVR row reads QUORBIX_BOARD_AVR_UNO. F_CPU likewise takes the board's
// build_f_cpu, such as 16000000L.
t_fixture_table defined_hash_defines()
{
    return set_option_list(QStringLiteral("defined_hashdef.xml"),
                           {{QStringLiteral("PC_GCC_SET"), QStringLiteral("QUORBIX_PC")},
                            {QStringLiteral("AVR_GCC_SET"), QStringLiteral("F_CPU=$(_BOARD_build_f_cpu)")},
                            {QStringLiteral("AVR_GCC_SET"), QStringLiteral("QUORBIX_BOARD_$(_BOARD_build_board)")},
                            {QStringLiteral("ARM_GCC_SET"), QStringLiteral("F_CPU=$(_BOARD_build_f_cpu)")},
                            {QStringLiteral("MSP430_GCC_SET"), QStringLiteral("F_CPU=$(_BOARD_build_f_cpu)")}},
                           false);
}

// Compile include directories; MSP430_GCC_SET has none.
t_fixture_table defined_compile_includes()
{
    return set_option_list(QStringLiteral("defined_compile_include.xml"),
                           {{QStringLiteral("PC_GCC_SET"), QStringLiteral("include")},
                            {QStringLiteral("AVR_GCC_SET"), QStringLiteral("include")},
                            {QStringLiteral("ARM_GCC_SET"), QStringLiteral("include")}},
                           false);
}

// Link library directories, only for the PC and AVR sets.
t_fixture_table defined_link_includes()
{
    return set_option_list(QStringLiteral("defined_link_include.xml"),
                           {{QStringLiteral("PC_GCC_SET"), QStringLiteral("lib")}, {QStringLiteral("AVR_GCC_SET"), QStringLiteral("lib")}},
                           false);
}

// ---- Languages, file types and templates ----

t_fixture_table file_types()
{
    // File types with their extensions. Several extensions are separated by semicolons, each with
    // its leading dot. .ino counts as C++ source, and the assembler type lists .S in capitals
    // only.
    t_fixture_table t(QStringLiteral("file_type.xml"),
                      {QStringLiteral("FILE_TYPE_KEY"), QStringLiteral("NAME"), QStringLiteral("EXTENSIONS"),
                       QStringLiteral("DESCRIPTION")});
    t.add({QStringLiteral("C_SOURCE"), QStringLiteral("C source"), QStringLiteral(".c"), QStringLiteral("C source files.")});
    t.add({QStringLiteral("CPP_SOURCE"), QStringLiteral("C++ source"), QStringLiteral(".cpp;.cc;.cxx;.ino"),
           QStringLiteral("C++ source files.")});
    t.add({QStringLiteral("C_HEADER"), QStringLiteral("Header"), QStringLiteral(".h;.hpp"), QStringLiteral("C and C++ headers.")});
    t.add({QStringLiteral("ASM_SOURCE"), QStringLiteral("Assembler source"), QStringLiteral(".S"),
           QStringLiteral("Assembler sources run through the preprocessor.")});
    t.add({QStringLiteral("BASIC_SOURCE"), QStringLiteral("BASIC source"), QStringLiteral(".bas"), QStringLiteral("BASIC modules.")});
    t.add({QStringLiteral("BPP_SOURCE"), QStringLiteral("B++ source"), QStringLiteral(".bpp"), QStringLiteral("B++ modules.")});
    return t;
}

// Extra flags per file type and compiler: -c for the C and C++ types of GCC_PC and AVR_GCC only.
// ARM_GCC and MSP430_GCC have no row here.
t_fixture_table file_flags()
{
    t_fixture_table t(QStringLiteral("file_flags.xml"),
                      {QStringLiteral("FILE_TYPE_KEY"), QStringLiteral("COMPILERS_KEY"), QStringLiteral("FLAGS")});
    t.add({QStringLiteral("C_SOURCE"), QStringLiteral("GCC_PC"), QStringLiteral("-c")});
    t.add({QStringLiteral("CPP_SOURCE"), QStringLiteral("GCC_PC"), QStringLiteral("-c")});
    t.add({QStringLiteral("C_SOURCE"), QStringLiteral("AVR_GCC"), QStringLiteral("-c")});
    t.add({QStringLiteral("CPP_SOURCE"), QStringLiteral("AVR_GCC"), QStringLiteral("-c")});
    return t;
}

// Languages with four T/F columns, in the order CONFIG_COMPILER, CONFIG_WIRING, MAKE_DLL,
// MAKE_EXE. Only CPP has CONFIG_WIRING T, and BASIC and BPP have only MAKE_EXE set.
t_fixture_table languages()
{
    t_fixture_table t(QStringLiteral("computer_language.xml"),
                      {QStringLiteral("COMPUTER_LANGUAGE_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"),
                       QStringLiteral("CONFIG_COMPILER"), QStringLiteral("CONFIG_WIRING"), QStringLiteral("MAKE_DLL"),
                       QStringLiteral("MAKE_EXE")});
    t.add({QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("The C language."), QStringLiteral("T"), QStringLiteral("F"),
           QStringLiteral("T"), QStringLiteral("T")});
    t.add({QStringLiteral("CPP"), QStringLiteral("C++"), QStringLiteral("The C++ language."), QStringLiteral("T"),
           QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T")});
    t.add({QStringLiteral("BASIC"), QStringLiteral("BASIC"), QStringLiteral("Structured BASIC."), QStringLiteral("F"),
           QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("T")});
    t.add({QStringLiteral("BPP"), QStringLiteral("B++"), QStringLiteral("B++, the object BASIC."), QStringLiteral("F"),
           QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("T")});
    return t;
}

// File types each language may hold: three for C, four for CPP (C sources included), one each for
// BASIC and BPP, nine rows in all.
t_fixture_table language_file_types()
{
    t_fixture_table t(QStringLiteral("computer_language_file_type.xml"),
                      {QStringLiteral("COMPUTER_LANGUAGE_KEY"), QStringLiteral("FILE_TYPE_KEY")});
    for (const char *type : {"C_SOURCE", "C_HEADER", "ASM_SOURCE"})
        t.add({QStringLiteral("C"), QString::fromLatin1(type)});
    for (const char *type : {"CPP_SOURCE", "C_SOURCE", "C_HEADER", "ASM_SOURCE"})
        t.add({QStringLiteral("CPP"), QString::fromLatin1(type)});
    t.add({QStringLiteral("BASIC"), QStringLiteral("BASIC_SOURCE")});
    t.add({QStringLiteral("BPP"), QStringLiteral("BPP_SOURCE")});
    return t;
}

// C and CPP are each paired with all four compilers, eight rows. BASIC and BPP have no compiler,
// and their source types are likewise absent from every option set.
t_fixture_table language_compilers()
{
    t_fixture_table t(QStringLiteral("computer_language_compiler.xml"),
                      {QStringLiteral("COMPUTER_LANGUAGE_KEY"), QStringLiteral("COMPILERS_KEY")});
    for (const char *language : {"C", "CPP"}) {
        for (const char *compiler : {"GCC_PC", "AVR_GCC", "ARM_GCC", "MSP430_GCC"})
            t.add({QString::fromLatin1(language), QString::fromLatin1(compiler)});
    }
    return t;
}

// A project template and the initial files of a new project made from it share one key.
struct t_template_file
{
    // File name in the new project; it is also the base of the file's initial file key.
    const char *name;
    // The file's contents as a NUL-terminated literal, read as UTF-8 when the table is built.
    const char *text;
};

// One project template. Its key serves as PROJECT_TEMPLATE_KEY, as
// COMPUTER_LANGUAGE_INITIAL_FILES_KEY and as the prefix of each initial file key.
struct t_project_template_row
{
    const char *key;
    // A language key, one of the COMPUTER_LANGUAGE_KEY values of languages().
    const char *language;
    const char *name;
    const char *description;
    // Written as T or F into the MAKE_EXE column of the initial file set.
    bool make_exe;
    // The files a new project starts with, in order; one or two per template here.
    QList<t_template_file> files;
};

// Source of the AVR blink C template. Its EEMEM variable places data in the .eeprom section, which
// the EEPROM post-link step turns into eeprom.hex.
const char avr_blink_c[] =
    "#include <avr/io.h>\n"
    "#include <avr/eeprom.h>\n"
    "#include <util/delay.h>\n"
    "\n"
    "/* Kept in EEPROM: how often the LED blinks before it pauses. */\n"
    "uint8_t EEMEM blink_count = 3;\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "    DDRB |= _BV(DDB5);\n"
    "    uint8_t count = eeprom_read_byte(&blink_count);\n"
    "    for (;;) {\n"
    "        for (uint8_t i = 0; i < count; ++i) {\n"
    "            PORTB |= _BV(PORTB5);\n"
    "            _delay_ms(200);\n"
    "            PORTB &= ~_BV(PORTB5);\n"
    "            _delay_ms(200);\n"
    "        }\n"
    "        _delay_ms(1000);\n"
    "    }\n"
    "}\n";

// The doubled backslash leaves \n in the generated source text, so the program prints a newline.
const char pc_hello_c[] =
    "#include <stdio.h>\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "    printf(\"Hello from the build server\\n\");\n"
    "    return 0;\n"
    "}\n";

// Includes greeting.h, which the same template supplies as its second file.
const char pc_hello_cpp[] =
    "#include \"greeting.h\"\n"
    "\n"
    "#include <iostream>\n"
    "\n"
    "int main()\n"
    "{\n"
    "    std::cout << greeting() << std::endl;\n"
    "    return 0;\n"
    "}\n";

// Defines greeting inline in the header, so the project needs no second source file to link.
const char pc_greeting_h[] =
    "#pragma once\n"
    "\n"
    "inline const char *greeting() { return \"Hello from the build server\"; }\n";

// Unlike avr_blink_c, this template keeps nothing in EEPROM.
const char avr_blink_cpp[] =
    "#include <avr/io.h>\n"
    "#include <util/delay.h>\n"
    "\n"
    "class led\n"
    "{\n"
    "public:\n"
    "    led() { DDRB |= _BV(DDB5); }\n"
    "    void toggle() { PORTB ^= _BV(PORTB5); }\n"
    "};\n"
    "\n"
    "int main()\n"
    "{\n"
    "    led l;\n"
    "    for (;;) {\n"
    "        l.toggle();\n"
    "        _delay_ms(500);\n"
    "    }\n"
    "}\n";

// Library source for C_LIBRARY, the one template whose make_exe is false.
const char library_c[] =
    "#include \"library.h\"\n"
    "\n"
    "int library_add(int a, int b)\n"
    "{\n"
    "    return a + b;\n"
    "}\n";

const char library_h[] =
    "#pragma once\n"
    "\n"
    "int library_add(int a, int b);\n";

// BASIC sample program; no compiler or option set in these tables covers its file type.
const char basic_hello[] =
    "' A first BASIC program\n"
    "DIM count AS INTEGER\n"
    "count = 3\n"
    "PRINT \"Hello\"\n"
    "END\n";

// B++ sample program; like the BASIC one, no compiler row covers its file type.
const char bpp_hello[] =
    "' A first B++ program\n"
    "CLASS greeter\n"
    "  SUB hello()\n"
    "    PRINT \"Hello\"\n"
    "  END SUB\n"
    "END CLASS\n";

// Builds the seven templates anew on each call. project_templates, initial_file_sets and
// initial_files each call it, so the three tables list the templates in the same order.
QList<t_project_template_row> project_template_rows()
{
    return {
        {"C_AVR_BLINK", "C", "Blink (C, AVR)", "Blinks the LED of an AVR board; the count is kept in EEPROM.", true,
         {{"main.c", avr_blink_c}}},
        {"CPP_AVR_BLINK", "CPP", "Blink (C++, AVR)", "Blinks the LED of an AVR board.", true, {{"main.cpp", avr_blink_cpp}}},
        {"C_PC_HELLO", "C", "Console program (C)", "A C program that runs on the PC.", true, {{"main.c", pc_hello_c}}},
        {"CPP_PC_HELLO", "CPP", "Console program (C++)", "A C++ program that runs on the PC.", true,
         {{"main.cpp", pc_hello_cpp}, {"greeting.h", pc_greeting_h}}},
        {"C_LIBRARY", "C", "Library (C)", "An archive that other projects can link.", false,
         {{"library.c", library_c}, {"library.h", library_h}}},
        {"BASIC_HELLO", "BASIC", "BASIC program", "A first BASIC program.", true, {{"main.bas", basic_hello}}},
        {"BPP_HELLO", "BPP", "B++ program", "A first B++ program.", true, {{"main.bpp", bpp_hello}}},
    };
}

// Maps each template to its key, name, description and language; the file list is not part of this
// table.
t_fixture_table project_templates()
{
    t_fixture_table t(QStringLiteral("project_template.xml"),
                      {QStringLiteral("PROJECT_TEMPLATE_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"),
                       QStringLiteral("COMPUTER_LANGUAGE_KEY")});
    for (const t_project_template_row &row : project_template_rows())
        t.add({QString::fromLatin1(row.key), QString::fromLatin1(row.name), QString::fromLatin1(row.description),
               QString::fromLatin1(row.language)});
    return t;
}

// One initial file set per template, keyed by the template's own key. C_LIBRARY gets MAKE_EXE F,
// and every other template gets T.
t_fixture_table initial_file_sets()
{
    t_fixture_table t(QStringLiteral("computer_language_initial_files.xml"),
                      {QStringLiteral("COMPUTER_LANGUAGE_INITIAL_FILES_KEY"), QStringLiteral("COMPUTER_LANGUAGE_KEY"),
                       QStringLiteral("NAME"), QStringLiteral("MAKE_EXE")});
    for (const t_project_template_row &row : project_template_rows())
        t.add({QString::fromLatin1(row.key), QString::fromLatin1(row.language), QString::fromLatin1(row.name),
               row.make_exe ? QStringLiteral("T") : QStringLiteral("F")});
    return t;
}

// One row per template file: nine rows for the seven templates.
t_fixture_table initial_files()
{
    t_fixture_table t(QStringLiteral("initial_files.xml"),
                      {QStringLiteral("INITIAL_FILES_KEY"), QStringLiteral("COMPUTER_LANGUAGE_INITIAL_FILES_KEY"),
                       QStringLiteral("FILENAME"), QStringLiteral("TEXT_STRING")});
    for (const t_project_template_row &row : project_template_rows()) {
        for (const t_template_file &file : row.files) {
            // The key joins the template key and the upper-cased file name, with '.' turned into
            // '_'. Example: CPP_PC_HELLO with greeting.h gives CPP_PC_HELLO_GREETING_H. Two names
            // in one template that differ only in letter case, or in '.' versus '_', would give
            // the same key.
            const QString key = QString::fromLatin1(row.key) + QLatin1Char('_') + QString::fromLatin1(file.name).toUpper().replace(QLatin1Char('.'), QLatin1Char('_'));
            // The text is read as UTF-8, while keys and names are read as Latin-1.
            t.add({key, QString::fromLatin1(row.key), QString::fromLatin1(file.name), QString::fromUtf8(file.text)});
        }
    }
    return t;
}

// Templates for new files. TEXT_STRING holds $(file_title) and $(time) placeholders, and ORDER_BY
// numbers the templates 1 to 5. The C_HEADER key here shares its spelling with a FILE_TYPE_KEY but
// belongs to this table only.
t_fixture_table source_templates()
{
    t_fixture_table t(QStringLiteral("source_template.xml"),
                      {QStringLiteral("SOURCE_TEMPLATE_KEY"), QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"),
                       QStringLiteral("EXTENTIONS"), QStringLiteral("TEXT_STRING"), QStringLiteral("ORDER_BY")});
    t.add({QStringLiteral("C_FILE"), QStringLiteral("C source file"), QStringLiteral("An empty C source file."), QStringLiteral(".c"),
           QStringLiteral("/*\n * $(file_title).c\n * Created $(time)\n */\n\n"), QStringLiteral("1")});
    t.add({QStringLiteral("C_HEADER"), QStringLiteral("Header file"), QStringLiteral("A header with an include guard."),
           QStringLiteral(".h"),
           QStringLiteral("/* $(file_title).h, created $(time) */\n#pragma once\n\n"), QStringLiteral("2")});
    t.add({QStringLiteral("CPP_CLASS"), QStringLiteral("C++ class"), QStringLiteral("A C++ source file with a class."),
           QStringLiteral(".cpp"),
           QStringLiteral("// $(file_title).cpp, created $(time)\n\nclass $(file_title)\n{\npublic:\n    $(file_title)() = default;\n};\n"),
           QStringLiteral("3")});
    t.add({QStringLiteral("BASIC_MODULE"), QStringLiteral("BASIC module"), QStringLiteral("An empty BASIC module."),
           QStringLiteral(".bas"), QStringLiteral("' $(file_title).bas, created $(time)\n"), QStringLiteral("4")});
    t.add({QStringLiteral("BPP_MODULE"), QStringLiteral("B++ module"), QStringLiteral("An empty B++ module."), QStringLiteral(".bpp"),
           QStringLiteral("' $(file_title).bpp, created $(time)\n"), QStringLiteral("5")});
    return t;
}

// Which new-file templates each language offers. CPP offers the C file and header templates
// besides its class template, while C has no class template.
t_fixture_table language_source_templates()
{
    // This table spells its language column COMPUTER_LANGAUGE_KEY; the client reads it so.
    t_fixture_table t(QStringLiteral("computer_language_source_template.xml"),
                      {QStringLiteral("COMPUTER_LANGAUGE_KEY"), QStringLiteral("SOURCE_TEMPLATE_KEY")});
    t.add({QStringLiteral("C"), QStringLiteral("C_FILE")});
    t.add({QStringLiteral("C"), QStringLiteral("C_HEADER")});
    t.add({QStringLiteral("CPP"), QStringLiteral("CPP_CLASS")});
    t.add({QStringLiteral("CPP"), QStringLiteral("C_HEADER")});
    t.add({QStringLiteral("CPP"), QStringLiteral("C_FILE")});
    t.add({QStringLiteral("BASIC"), QStringLiteral("BASIC_MODULE")});
    t.add({QStringLiteral("BPP"), QStringLiteral("BPP_MODULE")});
    return t;
}

} // namespace

// The list holds forty tables, each file name once; the catalogue adds its own data_info.xml.
// Tables that refer to keys may come before the tables that define them, as board_field_values
// precedes boards, so the order follows the client and not the references.
QList<t_fixture_table> make_fixture_tables()
{
    // The client opens the tables in this order ("file_flags.xml" it opens twice).
    return {
        project_templates(),
        language_file_types(),
        board_field_values(),
        device_field_values(),
        environment_fields(),
        field_names(),
        file_types(),
        flag_categories(),
        base_compiler_flags(),
        base_compilers(),
        manufacturers(),
        families(),
        devices(),
        programmers(),
        environment_programmers(),
        environment_programmer_flags(),
        compiler_output_files(),
        compiler_post_links(),
        environments(),
        defined_compile_includes(),
        defined_link_includes(),
        defined_link_flags(),
        defined_hash_defines(),
        bootloaders(),
        boards(),
        compilers(),
        languages(),
        language_compilers(),
        compiler_devices(),
        file_flags(),
        environment_compilers(),
        board_link_scripts(),
        flag_defines(),
        environment_compiler_flag_defines(),
        defined_file_actions(),
        defined_file_flags(),
        initial_file_sets(),
        initial_files(),
        source_templates(),
        language_source_templates(),
    };
}
