/*
 * Builds an in-memory catalogue as a map from table file name to its column names and string rows,
 * which tests adjust with set, add, drop_column and drop_table before writing it out. write turns
 * each entry into a dataset with one added deleted-flag column and saves it under its file name.
 * LoadedCatalogue writes the fixture into "cache" under its temporary folder, puts optional
 * picture bytes into "images", then builds a t_installed_data whose log lines it collects, calls
 * create_lists and load_all, and keeps the result and error text. All edits must happen before a
 * LoadedCatalogue is built from the fixture, because the files are written in its constructor.
 * names_of lists the item names of a node list, and gives an empty list for null.
 */
#include "catalogue_fixture.h"

#include "tables/buf_utils.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Rows refer to each other by key: board UNO uses device ATMEGA328P, whose family MEGAAVR belongs
// to environment AVR with compiler AVR_GCC. Placeholders resolve from the field tables, e.g.
// "-mmcu=$(_BOARD_build_mcu)" becomes "-mmcu=atmega328p" from board_field_data, and
// "$(_DEVICE_part)" maps to "m328p".
CatalogueFixture::CatalogueFixture()
{
    // insert replaces an earlier entry for the same file. QMap keeps keys sorted, so write saves
    // tables in file-name order, not in the order listed here.
    const auto table = [this](const char *file, const QStringList &columns, const QList<QStringList> &rows) {
        m_tables.insert(QString::fromLatin1(file), {columns, rows});
    };
    table("data_info.xml", {"DATA_COUNTER"}, {{"17"}});
    table("fieldname.xml", {"NAME"}, {{"build_mcu"}, {"part"}});
    table("environment_field.xml", {"ENVIRONMENT_KEY", "NAME"}, {{"AVR", "build_mcu"}});
    table("file_type.xml", {"FILE_TYPE_KEY", "NAME", "EXTENSIONS", "DESCRIPTION"},
          {{"C_SOURCE", "C source", ".c;.cpp", "C and C++ sources"}, {"HEADER", "Header", ".h", "Headers"}});
    table("base_compiler.xml", {"BASE_COMPILER_KEY", "NAME", "DESCRIPTION"}, {{"GCC", "GCC", "GNU"}});
    table("flag_categories.xml", {"CATEGORY_KEY", "NAME", "DESCRIPTION"}, {{"OPT", "Optimisation", "Speed and size"}});
    table("base_compiler_flags.xml", {"BASE_COMPILER_KEY", "FLAG_CATEGORY_KEY", "NAME"}, {{"GCC", "OPT", "-O2"}});
    table("compilers.xml",
          {"COMPILERS_KEY", "NAME", "DESCRIPTION", "BASE_COMPILER_KEY", "ROOT", "ARCHIVER_EXE", "LINKER_EXE",
           "OBJECT_SUFFIX", "ELF_EXT", "PREPROC_EXE", "IGNORE_ROOT"},
          {{"AVR_GCC", "avr-gcc", "GCC for AVR", "GCC", "/opt/avr", "avr-ar", "avr-gcc", ".o", ".elf", "avr-cpp", "T"}});
    table("environment.xml", {"ENVIRONMENT_KEY", "NAME", "DESCRIPTION", "ID", "ROOT", "COMPILERS_KEY"},
          {{"AVR", "AVR", "8-bit AVR", "avr", "/avr", "AVR_GCC"}});
    table("environment_compiler.xml", {"ENVIRONMENT_KEY", "COMPILERS_KEY"}, {{"AVR", "AVR_GCC"}});
    table("compiler_output_files.xml", {"COMPILERS_KEY", "ENVIRONMENT_KEY", "OUTPUT_TYPE", "FILENAME"},
          {{"AVR_GCC", "AVR", "PROGRAM", "program.hex"}});
    table("compiler_post_link.xml", {"COMPILERS_KEY", "ENVIRONMENT_KEY", "OUTPUT_TYPE", "NAME", "TASK", "FLAGS"},
          {{"AVR_GCC", "AVR", "PROGRAM", "hex", "avr-objcopy", "-O ihex"}});
    table("manufacturer.xml", {"MANUFACTURER_KEY", "NAME", "DESCRIPTION"}, {{"ATMEL", "Atmel", "AVR chips"}});
    table("family.xml", {"FAMILY_KEY", "NAME", "DESCRIPTION", "COMPILER_PLATFORM", "ENVIRONMENT_KEY", "MANUFACTURER_KEY"},
          {{"MEGAAVR", "megaAVR", "ATmega devices", "avr", "AVR", "ATMEL"}});
    table("device.xml", {"DEVICE_KEY", "NAME", "DESCRIPTION", "FAMILY_KEY"},
          {{"ATMEGA328P", "atmega328p", "32 KB flash", "MEGAAVR"}});
    table("device_field_data.xml", {"DEVICE_KEY", "FIELDNAME", "FIELD_VALUE"}, {{"ATMEGA328P", "part", "m328p"}});
    table("programmers.xml", {"PROGRAMMERS_KEY", "NAME", "EXE_PATH", "EXE_NAME"}, {{"AVRDUDE", "avrdude", "avrdude", "avrdude"}});
    table("environment_programmers.xml", {"ENVIRONMENT_KEY", "PROGRAMMERS_KEY"}, {{"AVR", "AVRDUDE"}});
    table("environment_programmers_flags.xml", {"ENVIRONMENT_KEY", "PROGRAMMERS_KEY", "MEMORY_TYPE", "FLAGS"},
          {{"AVR", "AVRDUDE", "PROGRAM", "-p$(_DEVICE_part) -Uflash:w:$(FILENAME):i"}});
    table("bootloader.xml", {"BOOTLOADER_KEY", "NAME"}, {{"OPTIBOOT", "optiboot"}});
    table("board_summary.xml",
          {"BOARD_SUMMARY_KEY", "NAME", "DESCRIPTION", "BOOTLOADER_KEY", "PROGRAMMERS_KEY", "DEVICE_KEY", "IMAGE_FILE"},
          {{"UNO", "Uno", "The Uno", "OPTIBOOT", "AVRDUDE", "ATMEGA328P", ""}});
    table("board_link_script.xml", {"BOARD_SUMMARY_KEY", "LINKER_SCRIPT"}, {{"UNO", "flash.ld"}});
    table("board_field_data.xml", {"BOARD_SUMMARY_KEY", "FIELDNAME", "FIELD_VALUE"}, {{"UNO", "build_mcu", "atmega328p"}});
    table("file_flag_define.xml", {"FILE_FLAG_DEFINE_KEY", "NAME"}, {{"AVR_SET", "avr-gcc options"}});
    table("environment_compiler_file_flag_define.xml", {"FILE_FLAG_DEFINE_KEY", "COMPILERS_KEY", "ENVIRONMENT_KEY"},
          {{"AVR_SET", "AVR_GCC", "AVR"}});
    table("defined_file_flag_list.xml", {"FILE_FLAG_DEFINE_KEY", "FILE_TYPE_KEY", "OPTIONS", "POSITION"},
          {{"AVR_SET", "C_SOURCE", "-mmcu=$(_BOARD_build_mcu)", "1"}});
    table("defined_file_action.xml", {"FILE_FLAG_DEFINE_KEY", "FILE_TYPE_KEY", "COMPILE_EXE"},
          {{"AVR_SET", "C_SOURCE", "avr-gcc"}});
    table("defined_link_flags.xml", {"FILE_FLAG_DEFINE_KEY", "NAME", "POSITION"}, {{"AVR_SET", "-Wl,--gc-sections", "1"}});
    table("defined_hashdef.xml", {"FILE_FLAG_DEFINE_KEY", "NAME"}, {{"AVR_SET", "F_CPU=16000000L"}});
    table("defined_compile_include.xml", {"FILE_FLAG_DEFINE_KEY", "NAME"}, {{"AVR_SET", "include"}});
    table("defined_link_include.xml", {"FILE_FLAG_DEFINE_KEY", "NAME"}, {{"AVR_SET", "lib"}});
    table("computer_language.xml",
          {"COMPUTER_LANGUAGE_KEY", "NAME", "DESCRIPTION", "CONFIG_COMPILER", "CONFIG_WIRING", "MAKE_DLL", "MAKE_EXE"},
          {{"C", "C", "The C language", "T", "F", "F", "T"}});
    table("computer_language_file_type.xml", {"COMPUTER_LANGUAGE_KEY", "FILE_TYPE_KEY"}, {{"C", "C_SOURCE"}});
    table("computer_language_compiler.xml", {"COMPUTER_LANGUAGE_KEY", "COMPILERS_KEY"}, {{"C", "AVR_GCC"}});
    table("compiler_device.xml", {"COMPILERS_KEY", "DEVICE_KEY"}, {{"AVR_GCC", "ATMEGA328P"}});
    table("file_flags.xml", {"FILE_TYPE_KEY", "COMPILERS_KEY", "FLAGS"}, {{"C_SOURCE", "AVR_GCC", "-c"}});
    table("project_template.xml", {"PROJECT_TEMPLATE_KEY", "NAME", "DESCRIPTION", "COMPUTER_LANGUAGE_KEY"},
          {{"BLINK", "Blink", "Blinks a LED", "C"}});
    table("computer_language_initial_files.xml",
          {"COMPUTER_LANGUAGE_INITIAL_FILES_KEY", "COMPUTER_LANGUAGE_KEY", "NAME", "MAKE_EXE"}, {{"BLINK", "C", "Blink", "T"}});
    table("initial_files.xml", {"INITIAL_FILES_KEY", "COMPUTER_LANGUAGE_INITIAL_FILES_KEY", "FILENAME", "TEXT_STRING"},
          {{"BLINK_MAIN", "BLINK", "main.c", "int main(void)\n{\n}\n"}});
    table("source_template.xml", {"SOURCE_TEMPLATE_KEY", "NAME", "DESCRIPTION", "EXTENTIONS", "TEXT_STRING", "ORDER_BY"},
          {{"C_FILE", "C file", "An empty C file", ".c", "/* $(file_title) */\n", "1"}});
    table("computer_language_source_template.xml", {"COMPUTER_LANGAUGE_KEY", "SOURCE_TEMPLATE_KEY"}, {{"C", "C_FILE"}});
}

void CatalogueFixture::set(const QString &file, int row, const QString &column, const QString &value)
{
    // columns() goes through QMap's operator[], so an unknown file name adds an empty table entry
    // before the assertion fails.
    const qsizetype c = columns(file).indexOf(column);
    // An ASSERT in a void helper returns from set only, not from the calling test; the failure is
    // still recorded.
    ASSERT_GE(c, 0) << column.toStdString() << " in " << file.toStdString();
    rows(file)[row][c] = value;
}

// Removes the same index from the column list and from each row so values stay aligned; e.g.
// dropping "NAME" from environment_field.xml removes index 1 and leaves only ENVIRONMENT_KEY and
// "AVR".
void CatalogueFixture::drop_column(const QString &file, const QString &column)
{
    const qsizetype c = columns(file).indexOf(column);
    ASSERT_GE(c, 0) << column.toStdString();
    columns(file).removeAt(c);
    for (QStringList &row : rows(file))
        row.removeAt(c);
}

void CatalogueFixture::write(const QString &folder) const
{
    // mkpath also makes missing parent folders; it succeeds when the folder already exists.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (auto it = m_tables.cbegin(); it != m_tables.cend(); ++it) {
        QList<t_field_def> fields;
        for (const QString &column : it->columns)
            fields.append({column, 200});
        // The deleted-flag column is appended last with width 1. No row sets it here, so it keeps
        // whatever append gives it.
        fields.append({field_deleted_column, 1});
        t_buf_dataset_quorbix table;
        table.define_columns(fields);
        for (const QStringList &row : it->rows) {
            // Values are set by position. A row shorter than the column list leaves its later
            // columns as append left them.
            table.append();
            for (int c = 0; c < row.size(); ++c)
                table.set_value(c, row.at(c));
        }
        // On the first failed save the assertion returns from write, so the remaining tables are
        // not written.
        ASSERT_TRUE(save_table_in(table, folder, it.key())) << it.key().toStdString();
    }
}

// Delegates with an empty picture map; an "images" folder is still made.
LoadedCatalogue::LoadedCatalogue(const CatalogueFixture &fixture)
    : LoadedCatalogue(fixture, {})
{}

// m_folder is declared first, so the temporary folder exists before the body uses cache_dir().
LoadedCatalogue::LoadedCatalogue(const CatalogueFixture &fixture, const QMap<QString, QByteArray> &pictures)
{
    fixture.write(cache_dir());
    QDir().mkpath(cache_dir() + QStringLiteral("/images"));
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        QFile file(cache_dir() + QStringLiteral("/images/") + it.key());
        // EXPECT rather than ASSERT: a failed open is recorded, but loading still goes ahead.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*it);
    }
    // The callback appends every log line to m_log, which tests scan, e.g. for "No picture for
    // board ". Members are destroyed in reverse order, so m_data goes before m_log and m_folder,
    // and its callback never outlives them.
    m_data = std::make_unique<t_installed_data>([this](const QString &line) { m_log.append(line); });
    // create_lists is called before load_all, on the same cache folder the fixture was just
    // written to.
    m_data->create_lists(cache_dir());
    // The boolean goes to ok() and any message to error(); the constructor never throws on a
    // failed load.
    m_ok = m_data->load_all(m_error);
}

QStringList names_of(const t_list_of_nodes *list)
{
    QStringList names;
    // The null check is part of the loop condition, so a null list yields an empty result.
    for (int i = 0; list && i < list->count(); ++i)
        names.append(list->item(i)->name());
    return names;
}
