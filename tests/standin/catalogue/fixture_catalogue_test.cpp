/*
 * Checks the fixture catalogue against what the client reads: the table names in load order, the
 * columns each table must carry, that every table has rows, and that every key the client looks up
 * resolves once the served XML is parsed with the client's own reader. Further tests check that
 * each accepted edit raises the data counter by one, that refused edits leave every table as it
 * was, and that snapshots stay consistent while another thread edits. Others cover board pictures,
 * toolchain lookup, project templates, and a keeper that must accept each change before it takes
 * effect, along with restore into a fresh catalogue. The expected_tables list and the
 * expected_references array drive the first two tests. load_as_client, column_values and
 * contains_key are helpers that several tests share.
 */
#include "standin/catalogue/fixture_catalogue.h"

#include "tables/buf_utils.h"
#include "tables/byte_list.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace {

// What the client reads: every table in its load order, with the columns its lists read.
struct t_expected_table
{
    // File name as the catalogue reports it in table_names() and in snapshot entries; converted
    // with QString::fromLatin1 before comparing.
    const char *name;
    // Columns that must be present; an empty list, as for computer_language_compiler.xml, checks
    // only that the table exists and has at least one row.
    QStringList columns;
};

// Returns a function-local static, so the list is built once on first use. Its order matters: the
// first test compares the whole table_names() list against it with EXPECT_EQ.
const QList<t_expected_table> &expected_tables()
{
    // data_info.xml must stay last, because SnapshotsStayConsistentWhileAnotherThreadEdits reads
    // snapshot.tables.last() as the table that holds the data counter.
    static const QList<t_expected_table> tables = {
        {"project_template.xml", {"PROJECT_TEMPLATE_KEY", "NAME", "DESCRIPTION", "COMPUTER_LANGUAGE_KEY"}},
        {"computer_language_file_type.xml", {"COMPUTER_LANGUAGE_KEY", "FILE_TYPE_KEY"}},
        {"board_field_data.xml", {"BOARD_SUMMARY_KEY", "FIELDNAME", "FIELD_VALUE"}},
        {"device_field_data.xml", {"DEVICE_KEY", "FIELDNAME", "FIELD_VALUE"}},
        {"environment_field.xml", {"ENVIRONMENT_KEY", "NAME"}},
        {"fieldname.xml", {"NAME"}},
        {"file_type.xml", {"FILE_TYPE_KEY", "NAME", "EXTENSIONS", "DESCRIPTION"}},
        {"flag_categories.xml", {"CATEGORY_KEY", "NAME", "DESCRIPTION"}},
        {"base_compiler_flags.xml", {"BASE_COMPILER_KEY", "FLAG_CATEGORY_KEY", "NAME"}},
        {"base_compiler.xml", {"BASE_COMPILER_KEY", "NAME", "DESCRIPTION"}},
        {"manufacturer.xml", {"MANUFACTURER_KEY", "NAME", "DESCRIPTION"}},
        {"family.xml", {"FAMILY_KEY", "NAME", "DESCRIPTION", "COMPILER_PLATFORM", "ENVIRONMENT_KEY", "MANUFACTURER_KEY"}},
        {"device.xml", {"DEVICE_KEY", "NAME", "DESCRIPTION", "FAMILY_KEY"}},
        {"programmers.xml", {"PROGRAMMERS_KEY", "NAME", "EXE_PATH", "EXE_NAME"}},
        {"environment_programmers.xml", {"ENVIRONMENT_KEY", "PROGRAMMERS_KEY"}},
        {"environment_programmers_flags.xml", {"ENVIRONMENT_KEY", "PROGRAMMERS_KEY", "MEMORY_TYPE", "FLAGS"}},
        {"compiler_output_files.xml", {"COMPILERS_KEY", "ENVIRONMENT_KEY", "OUTPUT_TYPE", "FILENAME"}},
        {"compiler_post_link.xml", {"COMPILERS_KEY", "ENVIRONMENT_KEY", "OUTPUT_TYPE", "NAME", "TASK", "FLAGS"}},
        {"environment.xml", {"ENVIRONMENT_KEY", "NAME", "DESCRIPTION", "ID", "ROOT", "COMPILERS_KEY"}},
        {"defined_compile_include.xml", {"FILE_FLAG_DEFINE_KEY", "NAME"}},
        {"defined_link_include.xml", {"FILE_FLAG_DEFINE_KEY", "NAME"}},
        {"defined_link_flags.xml", {"FILE_FLAG_DEFINE_KEY", "NAME", "POSITION"}},
        {"defined_hashdef.xml", {"FILE_FLAG_DEFINE_KEY", "NAME"}},
        {"bootloader.xml", {"BOOTLOADER_KEY", "NAME"}},
        {"board_summary.xml",
         {"BOARD_SUMMARY_KEY", "NAME", "DESCRIPTION", "BOOTLOADER_KEY", "PROGRAMMERS_KEY", "DEVICE_KEY", "IMAGE_FILE"}},
        {"compilers.xml",
         {"COMPILERS_KEY", "NAME", "DESCRIPTION", "BASE_COMPILER_KEY", "ROOT", "ARCHIVER_EXE", "LINKER_EXE",
          "OBJECT_SUFFIX", "ELF_EXT", "PREPROC_EXE", "IGNORE_ROOT"}},
        {"computer_language.xml",
         {"COMPUTER_LANGUAGE_KEY", "NAME", "DESCRIPTION", "CONFIG_COMPILER", "CONFIG_WIRING", "MAKE_DLL", "MAKE_EXE"}},
        {"computer_language_compiler.xml", {}},
        {"compiler_device.xml", {}},
        {"file_flags.xml", {}},
        {"environment_compiler.xml", {"ENVIRONMENT_KEY", "COMPILERS_KEY"}},
        {"board_link_script.xml", {"BOARD_SUMMARY_KEY", "LINKER_SCRIPT"}},
        {"file_flag_define.xml", {"FILE_FLAG_DEFINE_KEY", "NAME"}},
        {"environment_compiler_file_flag_define.xml", {"FILE_FLAG_DEFINE_KEY", "COMPILERS_KEY", "ENVIRONMENT_KEY"}},
        {"defined_file_action.xml", {"FILE_FLAG_DEFINE_KEY", "FILE_TYPE_KEY", "COMPILE_EXE"}},
        {"defined_file_flag_list.xml", {"FILE_FLAG_DEFINE_KEY", "FILE_TYPE_KEY", "OPTIONS", "POSITION"}},
        {"computer_language_initial_files.xml",
         {"COMPUTER_LANGUAGE_INITIAL_FILES_KEY", "COMPUTER_LANGUAGE_KEY", "NAME", "MAKE_EXE"}},
        {"initial_files.xml", {"INITIAL_FILES_KEY", "COMPUTER_LANGUAGE_INITIAL_FILES_KEY", "FILENAME", "TEXT_STRING"}},
        {"source_template.xml", {"SOURCE_TEMPLATE_KEY", "NAME", "DESCRIPTION", "EXTENTIONS", "TEXT_STRING", "ORDER_BY"}},
        {"computer_language_source_template.xml", {"COMPUTER_LANGAUGE_KEY", "SOURCE_TEMPLATE_KEY"}},
        {"data_info.xml", {"DATA_COUNTER"}},
    };
    return tables;
}

// The keys the client resolves while loading: table, column, target table, target column.
struct t_expected_reference
{
    // Referring table and column; every row's value in that column is checked.
    const char *table;
    const char *column;
    // Table and column whose values must include each referring value, compared case-insensitively
    // by contains_key.
    const char *target;
    const char *target_column;
    // When true, an empty referring value is skipped instead of being looked up. In this array
    // only family.xml's ENVIRONMENT_KEY sets it.
    bool may_be_empty;
};

// Each entry is checked on its own. Column names must match the served XML exactly, so
// computer_language_source_template.xml is read through COMPUTER_LANGAUGE_KEY, as spelled in its
// expected columns above.
const t_expected_reference expected_references[] = {
    {"project_template.xml", "COMPUTER_LANGUAGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY", false},
    {"computer_language_file_type.xml", "COMPUTER_LANGUAGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY", false},
    {"computer_language_file_type.xml", "FILE_TYPE_KEY", "file_type.xml", "FILE_TYPE_KEY", false},
    {"board_field_data.xml", "BOARD_SUMMARY_KEY", "board_summary.xml", "BOARD_SUMMARY_KEY", false},
    {"board_field_data.xml", "FIELDNAME", "fieldname.xml", "NAME", false},
    {"device_field_data.xml", "DEVICE_KEY", "device.xml", "DEVICE_KEY", false},
    {"device_field_data.xml", "FIELDNAME", "fieldname.xml", "NAME", false},
    {"environment_field.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", false},
    {"environment_field.xml", "NAME", "fieldname.xml", "NAME", false},
    {"base_compiler_flags.xml", "BASE_COMPILER_KEY", "base_compiler.xml", "BASE_COMPILER_KEY", false},
    {"base_compiler_flags.xml", "FLAG_CATEGORY_KEY", "flag_categories.xml", "CATEGORY_KEY", false},
    {"compilers.xml", "BASE_COMPILER_KEY", "base_compiler.xml", "BASE_COMPILER_KEY", false},
    {"environment.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY", false},
    {"family.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", true},
    {"family.xml", "MANUFACTURER_KEY", "manufacturer.xml", "MANUFACTURER_KEY", false},
    {"device.xml", "FAMILY_KEY", "family.xml", "FAMILY_KEY", false},
    {"board_summary.xml", "BOOTLOADER_KEY", "bootloader.xml", "BOOTLOADER_KEY", false},
    {"board_summary.xml", "PROGRAMMERS_KEY", "programmers.xml", "PROGRAMMERS_KEY", false},
    {"board_summary.xml", "DEVICE_KEY", "device.xml", "DEVICE_KEY", false},
    {"board_link_script.xml", "BOARD_SUMMARY_KEY", "board_summary.xml", "BOARD_SUMMARY_KEY", false},
    {"defined_file_flag_list.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", false},
    {"defined_file_flag_list.xml", "FILE_TYPE_KEY", "file_type.xml", "FILE_TYPE_KEY", false},
    {"defined_file_action.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", false},
    {"defined_file_action.xml", "FILE_TYPE_KEY", "file_type.xml", "FILE_TYPE_KEY", false},
    {"compiler_post_link.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY", false},
    {"compiler_post_link.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", false},
    {"compiler_output_files.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY", false},
    {"compiler_output_files.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", false},
    {"computer_language_initial_files.xml", "COMPUTER_LANGUAGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY", false},
    {"initial_files.xml", "COMPUTER_LANGUAGE_INITIAL_FILES_KEY", "computer_language_initial_files.xml",
     "COMPUTER_LANGUAGE_INITIAL_FILES_KEY", false},
    {"environment_programmers.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", false},
    {"environment_programmers.xml", "PROGRAMMERS_KEY", "programmers.xml", "PROGRAMMERS_KEY", false},
    {"environment_programmers_flags.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", false},
    {"environment_compiler.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", false},
    {"environment_compiler.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY", false},
    {"defined_link_flags.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", false},
    {"defined_hashdef.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", false},
    {"defined_compile_include.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", false},
    {"defined_link_include.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", false},
    {"environment_compiler_file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", false},
    {"environment_compiler_file_flag_define.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY", false},
    {"environment_compiler_file_flag_define.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", false},
    {"computer_language_source_template.xml", "COMPUTER_LANGAUGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY", false},
    {"computer_language_source_template.xml", "SOURCE_TEMPLATE_KEY", "source_template.xml", "SOURCE_TEMPLATE_KEY", false},
};

using t_loaded = std::map<QString, std::unique_ptr<t_buf_dataset_quorbix>>;

// Every table as the client gets it: the served XML read back with the client's own reader.
t_loaded load_as_client(const t_fixture_catalogue &catalogue)
{
    // Keyed by table name through operator[], so if a snapshot held two tables with the same name,
    // the later one would replace the earlier.
    t_loaded loaded;
    // All tables come from a single snapshot() call rather than from separate per-table reads.
    for (const t_named_text &table : catalogue.snapshot().tables) {
        auto dataset = std::make_unique<t_buf_dataset_quorbix>();
        // Parses each table's XML text into a fresh dataset; the tests see only what this reader
        // produced from the served text.
        load_table_from_xml_text(*dataset, table.text);
        loaded[table.name] = std::move(dataset);
    }
    return loaded;
}

// Walks the dataset from first() to eof() and collects one column's value per row. It takes a
// non-const reference because iterating moves the table's cursor, which is left past the last row.
QStringList column_values(t_buf_dataset_quorbix &table, const QString &column)
{
    QStringList values;
    for (table.first(); !table.eof(); table.next())
        values.append(table.value(column));
    return values;
}

// Linear, case-insensitive membership test. A reference value 'avr_gcc' counts as resolved against
// a target key 'AVR_GCC'.
bool contains_key(const QStringList &keys, const QString &key)
{
    for (const QString &k : keys) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(FixtureCatalogue, ServesEveryTableInLoadOrderWithTheColumnsTheClientReads)
{
    // A const, default-constructed catalogue. None of the read-only tests below edit it.
    const t_fixture_catalogue catalogue;
    QStringList expected_names;
    for (const t_expected_table &t : expected_tables())
        expected_names.append(QString::fromLatin1(t.name));
    // Whole-list equality: the catalogue must serve exactly these tables, no more and no fewer, in
    // this order.
    EXPECT_EQ(catalogue.table_names(), expected_names);

    t_loaded loaded = load_as_client(catalogue);
    for (const t_expected_table &t : expected_tables()) {
        SCOPED_TRACE(t.name);
        // ASSERT ends the whole test at the first missing table, before the dereference below.
        // operator[] on a missing name would only insert an empty pointer.
        ASSERT_TRUE(loaded.count(QString::fromLatin1(t.name)));
        const t_buf_dataset_quorbix &table = *loaded[QString::fromLatin1(t.name)];
        for (const QString &column : t.columns)
            EXPECT_TRUE(table.has_column(column)) << column.toStdString();
        // Every table must hold at least one row, including those with no listed columns.
        EXPECT_GT(table.row_count(), 0);
    }
}

TEST(FixtureCatalogue, EveryKeyTheClientLooksUpResolves)
{
    const t_fixture_catalogue catalogue;
    t_loaded loaded = load_as_client(catalogue);
    for (const t_expected_reference &r : expected_references) {
        SCOPED_TRACE(std::string(r.table) + "." + r.column);
        // Target values are collected once per reference. Because loaded is indexed with
        // operator[], every table and target named in expected_references must be a name the
        // catalogue serves.
        const QStringList targets = column_values(*loaded[QString::fromLatin1(r.target)], QString::fromLatin1(r.target_column));
        for (const QString &key : column_values(*loaded[QString::fromLatin1(r.table)], QString::fromLatin1(r.column))) {
            // Only references flagged may_be_empty skip an empty value. Anywhere else, an empty
            // value is looked up like any other and fails unless some target value is also empty.
            if (key.isEmpty() && r.may_be_empty)
                continue;
            EXPECT_TRUE(contains_key(targets, key)) << key.toStdString();
        }
    }

    // A command template's programmer must be registered for the template's architecture,
    // and its memory type must be one the client knows.
    t_buf_dataset_quorbix &links = *loaded[QStringLiteral("environment_programmers.xml")];
    // Builds 'ENVIRONMENT/PROGRAMMER' strings such as 'AVR/WIRING_KEY' from the link table.
    // Joining both keys with a slash lets a single contains_key call check the pair,
    // case-insensitively.
    QStringList pairs;
    for (links.first(); !links.eof(); links.next())
        pairs.append(links.value(QStringLiteral("ENVIRONMENT_KEY")) + QLatin1Char('/') + links.value(QStringLiteral("PROGRAMMERS_KEY")));
    t_buf_dataset_quorbix &flags = *loaded[QStringLiteral("environment_programmers_flags.xml")];
    for (flags.first(); !flags.eof(); flags.next()) {
        EXPECT_TRUE(contains_key(pairs, flags.value(QStringLiteral("ENVIRONMENT_KEY")) + QLatin1Char('/')
                                            + flags.value(QStringLiteral("PROGRAMMERS_KEY"))));
        // MEMORY_TYPE is upper-cased first, so 'program' or 'Eeprom' pass. Anything other than
        // PROGRAM, EEPROM or ELF fails.
        EXPECT_TRUE(QStringList({"PROGRAM", "EEPROM", "ELF"}).contains(flags.value(QStringLiteral("MEMORY_TYPE")).toUpper()));
    }

    // Every programmer key is one the client's programmer factory knows.
    const QStringList factory_keys = {"WIRING_KEY", "CHIPKIT_KEY", "BOSSAC_KEY", "ARDUINO_INTEL_X86", "DFUTIL_KEY",
                                      "MSPDEBUG_KEY", "WINBATCH_KEY", "IDE_CONSOLE_KEY", "IDE_LINUX_CONSOLE_KEY",
                                      "atprogram_avrispmk2_key", "arduino_isp_key", "avrispmk2_key", "avrisp_key",
                                      "parallel_programmer_key", "usb_asp_key", "usb_tiny_isp_key"};
    // Unlike the reference checks, this uses QStringList::contains, which is case-sensitive. Each
    // served key must therefore match its factory key's case exactly, e.g. 'avrisp_key' but
    // 'WIRING_KEY'.
    for (const QString &key : column_values(*loaded[QStringLiteral("programmers.xml")], QStringLiteral("PROGRAMMERS_KEY")))
        EXPECT_TRUE(factory_keys.contains(key)) << key.toStdString();
}

TEST(FixtureCatalogue, DataCounterRisesWithEveryChangeAndRefusedEditsChangeNothing)
{
    // Starts the counter at 5, so each expected value below is 5 plus the number of accepted
    // changes so far.
    t_fixture_catalogue catalogue(5);
    // Reads the counter the way a client would, from the served data_info.xml text, so both it and
    // data_counter() are checked.
    const auto served_counter = [&catalogue] {
        t_buf_dataset_quorbix info;
        load_table_from_xml_text(info, catalogue.table_xml(QStringLiteral("data_info.xml")));
        return info.value(QStringLiteral("DATA_COUNTER")).toInt();
    };
    EXPECT_EQ(catalogue.data_counter(), 5);
    EXPECT_EQ(served_counter(), 5);

    QString error;
    // Replace a compiler's name, keeping its other columns.
    ASSERT_TRUE(catalogue.set_row(QStringLiteral("compilers.xml"), QStringLiteral("COMPILERS_KEY"),
                                  {{QStringLiteral("COMPILERS_KEY"), QStringLiteral("avr_gcc")},
                                   {QStringLiteral("NAME"), QStringLiteral("avr-gcc 12")}},
                                  error)) << error.toStdString();
    // One accepted edit raises the counter by exactly one: 5 becomes 6.
    EXPECT_EQ(catalogue.data_counter(), 6);
    // The lookup uses 'AVR_GCC' although set_row was given 'avr_gcc', so set_row matched the
    // existing row regardless of case.
    const auto compiler = catalogue.find_row(QStringLiteral("compilers.xml"), QStringLiteral("COMPILERS_KEY"), QStringLiteral("AVR_GCC"));
    EXPECT_EQ(compiler.value(QStringLiteral("NAME")), QStringLiteral("avr-gcc 12"));
    // LINKER_EXE was not passed to set_row, so it keeps the fixture's value.
    EXPECT_EQ(compiler.value(QStringLiteral("LINKER_EXE")), QStringLiteral("avr-gcc"));
    // The stored key keeps its original case; it is not replaced by the 'avr_gcc' that was passed
    // in.
    EXPECT_EQ(compiler.value(QStringLiteral("COMPILERS_KEY")), QStringLiteral("AVR_GCC"));

    // Add a board, give it field values, then remove it again.
    ASSERT_TRUE(catalogue.set_row(QStringLiteral("board_summary.xml"), QStringLiteral("BOARD_SUMMARY_KEY"),
                                  {{QStringLiteral("BOARD_SUMMARY_KEY"), QStringLiteral("{6F1C2E9A-3B4D-4C5E-8F70-1A2B3C4D5E6F}")},
                                   {QStringLiteral("NAME"), QStringLiteral("Pro Mini")},
                                   {QStringLiteral("DEVICE_KEY"), QStringLiteral("ATMEGA328P")},
                                   {QStringLiteral("BOOTLOADER_KEY"), QStringLiteral("ATMEGABOOT")},
                                   {QStringLiteral("PROGRAMMERS_KEY"), QStringLiteral("WIRING_KEY")}},
                                  error)) << error.toStdString();
    // The key was not yet present, so set_row adds a row: 6 becomes 7.
    EXPECT_EQ(catalogue.data_counter(), 7);
    ASSERT_TRUE(catalogue.replace_board_field_values(QStringLiteral("{6F1C2E9A-3B4D-4C5E-8F70-1A2B3C4D5E6F}"),
                                                     {{QStringLiteral("build_mcu"), QStringLiteral("atmega328p")}}, error));
    // Replacing the board's field values counts as one change: 7 becomes 8.
    EXPECT_EQ(catalogue.data_counter(), 8);
    // Deleting a board that field values still name is refused, and the error names the table that
    // holds them. The refusal leaves the counter at 8.
    EXPECT_FALSE(catalogue.delete_row(QStringLiteral("board_summary.xml"), QStringLiteral("BOARD_SUMMARY_KEY"),
                                      QStringLiteral("{6F1C2E9A-3B4D-4C5E-8F70-1A2B3C4D5E6F}"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("board_field_data.xml"))) << error.toStdString();
    // An empty list removes all of the board's field values (8 to 9), which lets the delete below
    // succeed (9 to 10).
    ASSERT_TRUE(catalogue.replace_board_field_values(QStringLiteral("{6F1C2E9A-3B4D-4C5E-8F70-1A2B3C4D5E6F}"), {}, error));
    ASSERT_TRUE(catalogue.delete_row(QStringLiteral("board_summary.xml"), QStringLiteral("BOARD_SUMMARY_KEY"),
                                     QStringLiteral("{6F1C2E9A-3B4D-4C5E-8F70-1A2B3C4D5E6F}"), error));
    EXPECT_EQ(catalogue.data_counter(), 10);
    // The served data_info.xml follows data_counter() through every accepted change.
    EXPECT_EQ(served_counter(), 10);

    // Edits that would make the client's load fail are refused and change nothing.
    struct t_refused
    {
        const char *what;
        // Returns the edit's result and fills the error text; each case below must return false
        // and leave a non-empty message.
        std::function<bool(QString &)> edit;
    };
    const QList<t_refused> refused = {
        {"board naming no device",
         [&](QString &e) {
             // DEVICE_KEY names no device, which would break the board_summary.xml to device.xml
             // reference checked in the previous test.
             return catalogue.set_row(QStringLiteral("board_summary.xml"), QStringLiteral("BOARD_SUMMARY_KEY"),
                                      {{QStringLiteral("BOARD_SUMMARY_KEY"), QStringLiteral("UNO_LIKE")},
                                       {QStringLiteral("DEVICE_KEY"), QStringLiteral("NO_SUCH_DEVICE")}},
                                      e);
         }},
        {"architecture with an empty default compiler",
         [&](QString &e) {
             // An empty COMPILERS_KEY is refused for environment.xml; this reference, unlike
             // family.xml's ENVIRONMENT_KEY, is not flagged may_be_empty.
             return catalogue.set_row(QStringLiteral("environment.xml"), QStringLiteral("ENVIRONMENT_KEY"),
                                      {{QStringLiteral("ENVIRONMENT_KEY"), QStringLiteral("AVR")},
                                       {QStringLiteral("COMPILERS_KEY"), QString()}},
                                      e);
         }},
        {"compiler still used", [&](QString &e) {
             // Refused: other rows still reference GCC_PC.
             return catalogue.delete_row(QStringLiteral("compilers.xml"), QStringLiteral("COMPILERS_KEY"), QStringLiteral("GCC_PC"), e);
         }},
        {"unknown field name", [&](QString &e) {
             // Refused: 'colour' is not one of the field names the catalogue knows.
             return catalogue.replace_board_field_values(QStringLiteral("UNO_LIKE"), {{QStringLiteral("colour"), QStringLiteral("blue")}}, e);
         }},
        {"unknown column", [&](QString &e) {
             // A column the table does not have is refused, even though the key matches an
             // existing row.
             return catalogue.set_row(QStringLiteral("compilers.xml"), QStringLiteral("COMPILERS_KEY"),
                                      {{QStringLiteral("COMPILERS_KEY"), QStringLiteral("GCC_PC")}, {QStringLiteral("COLOUR"), QStringLiteral("x")}}, e);
         }},
        {"data counter table", [&](QString &e) {
             // Writing data_info.xml directly through set_row is refused.
             return catalogue.set_row(QStringLiteral("data_info.xml"), QStringLiteral("DATA_COUNTER"),
                                      {{QStringLiteral("DATA_COUNTER"), QStringLiteral("1")}}, e);
         }},
    };
    // The snapshot is taken before any refused edit. Tables are then compared by index, so their
    // order must not change either.
    const t_catalogue_snapshot before = catalogue.snapshot();
    for (const t_refused &r : refused) {
        SCOPED_TRACE(r.what);
        QString e;
        EXPECT_FALSE(r.edit(e));
        EXPECT_FALSE(e.isEmpty());
    }
    const t_catalogue_snapshot after = catalogue.snapshot();
    EXPECT_EQ(after.data_counter, before.data_counter);
    for (int i = 0; i < before.tables.size(); ++i)
        EXPECT_EQ(after.tables.at(i).text, before.tables.at(i).text) << before.tables.at(i).name.toStdString();
}

TEST(FixtureCatalogue, SnapshotsStayConsistentWhileAnotherThreadEdits)
{
    t_fixture_catalogue catalogue;
    std::atomic<bool> consistent{true};
    // The editor thread makes 20 set_row calls on bootloader NONE, each with a different NAME,
    // while this thread takes snapshots at the same time.
    std::thread editor([&catalogue] {
        QString error;
        for (int i = 0; i < 20; ++i)
            catalogue.set_row(QStringLiteral("bootloader.xml"), QStringLiteral("BOOTLOADER_KEY"),
                              {{QStringLiteral("BOOTLOADER_KEY"), QStringLiteral("NONE")}, {QStringLiteral("NAME"), QString::number(i)}},
                              error);
    });
    for (int i = 0; i < 20; ++i) {
        const t_catalogue_snapshot snapshot = catalogue.snapshot();
        t_buf_dataset_quorbix info;
        // tables.last() is data_info.xml, per the load order. Its served counter must equal the
        // snapshot's own data_counter, so a snapshot never pairs tables and counter from different
        // edits.
        load_table_from_xml_text(info, snapshot.tables.last().text);
        if (info.value(QStringLiteral("DATA_COUNTER")).toInt() != snapshot.data_counter)
            consistent = false;
    }
    editor.join();
    EXPECT_TRUE(consistent);
    // A default catalogue ends at 21 after the 20 edits, so it started at 1 and each edit from the
    // other thread counted once.
    EXPECT_EQ(catalogue.data_counter(), 21);
}

TEST(FixtureCatalogue, EveryBoardHasAPictureAsAValidByteListOfAPng)
{
    const t_fixture_catalogue catalogue;
    QStringList picture_names;
    for (const t_named_text &picture : catalogue.pictures()) {
        SCOPED_TRACE(picture.name.toStdString());
        picture_names.append(picture.name);
        QByteArray bytes;
        // byte_list_to_text turns the stored text back into raw bytes. If it throws,
        // ASSERT_NO_THROW ends the test.
        ASSERT_NO_THROW(bytes = byte_list_to_text(picture.text));
        // The bytes must begin with the PNG file signature and must also decode through QImage's
        // PNG reader.
        EXPECT_TRUE(bytes.startsWith("\x89PNG"));
        QImage image;
        EXPECT_TRUE(image.loadFromData(bytes, "PNG"));
        EXPECT_FALSE(image.isNull());
    }
    // Each board's IMAGE_FILE must name one of the pictures; QStringList::contains matches exactly
    // and case-sensitively.
    for (const auto &board : catalogue.rows(QStringLiteral("board_summary.xml")))
        EXPECT_TRUE(picture_names.contains(board.value(QStringLiteral("IMAGE_FILE")))) << board.value(QStringLiteral("NAME")).toStdString();
}

TEST(FixtureCatalogue, ToolchainLookupFollowsBoardDeviceFamilyArchitecture)
{
    const t_fixture_catalogue catalogue;
    t_toolchain avr;
    QString error;
    // With an empty compiler key, the lookup for board 'uno_like' (given in lower case) resolves
    // to compiler AVR_GCC and environment id 'avr'.
    ASSERT_TRUE(catalogue.toolchain_for(QStringLiteral("uno_like"), QString(), avr, error)) << error.toStdString();
    EXPECT_EQ(avr.compiler_key, QStringLiteral("AVR_GCC"));
    EXPECT_EQ(avr.environment_id, QStringLiteral("avr"));
    // action_for accepts a backslash path and an upper-case extension: 'src\\main.C' finds an
    // action.
    ASSERT_NE(avr.action_for(QStringLiteral("src\\main.C")), nullptr);
    EXPECT_EQ(avr.action_for(QStringLiteral("main.c"))->executable, QStringLiteral("avr-gcc"));
    EXPECT_EQ(avr.action_for(QStringLiteral("main.ino"))->executable, QStringLiteral("avr-g++"));
    // Headers get no action.
    EXPECT_EQ(avr.action_for(QStringLiteral("main.h")), nullptr);
    // 'dir.c\\readme' has no action: the '.c' belongs to a folder name, not to the file itself.
    EXPECT_EQ(avr.action_for(QStringLiteral("dir.c\\readme")), nullptr);
    // The AVR toolchain has two post-link steps; the PC toolchain below has none.
    EXPECT_EQ(avr.post_link_steps.size(), 2);
    EXPECT_EQ(avr.board_fields.first().name, QStringLiteral("build_mcu"));
    EXPECT_EQ(avr.board_fields.first().value, QStringLiteral("atmega328p"));
    EXPECT_EQ(avr.device_fields.first().value, QStringLiteral("m328p"));

    t_toolchain pc;
    // An explicit compiler key that the PC_HOST board offers is accepted.
    ASSERT_TRUE(catalogue.toolchain_for(QStringLiteral("PC_HOST"), QStringLiteral("GCC_PC"), pc, error));
    EXPECT_EQ(pc.linker_exe, QStringLiteral("g++"));
    EXPECT_TRUE(pc.post_link_steps.isEmpty());

    struct t_refused_lookup
    {
        const char *board;
        const char *compiler;
        const char *message;
    };
    // Each refusal leaves a telling error. An unknown board gives 'no board', a known compiler the
    // board does not offer gives 'not offered', and an unknown compiler gives 'no compiler'.
    for (const t_refused_lookup &r : {t_refused_lookup{"NO_BOARD", "", "no board"},
                                      t_refused_lookup{"PC_HOST", "AVR_GCC", "not offered"},
                                      t_refused_lookup{"PC_HOST", "NO_COMPILER", "no compiler"}}) {
        SCOPED_TRACE(r.board);
        t_toolchain t;
        EXPECT_FALSE(catalogue.toolchain_for(QString::fromLatin1(r.board), QString::fromLatin1(r.compiler), t, error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(r.message))) << error.toStdString();
    }
}

TEST(FixtureCatalogue, ProjectTemplatesComeWithTheirFiles)
{
    const t_fixture_catalogue catalogue;
    // Every template must carry files. Each file must have text and a name whose type
    // is_known_file_type accepts.
    const auto templates = catalogue.project_templates();
    ASSERT_FALSE(templates.isEmpty());
    for (const t_fixture_project_template &t : templates) {
        SCOPED_TRACE(t.key.toStdString());
        EXPECT_FALSE(t.files.isEmpty());
        for (const t_fixture_file &f : t.files) {
            EXPECT_FALSE(f.text.isEmpty());
            EXPECT_TRUE(catalogue.is_known_file_type(f.name)) << f.name.toStdString();
        }
    }
    t_fixture_project_template blink;
    // For a known key, project_template fills its out parameter and returns true. For
    // 'c_avr_blink' the language is C and the first file is main.c.
    ASSERT_TRUE(catalogue.project_template(QStringLiteral("c_avr_blink"), blink));
    EXPECT_EQ(blink.language_key, QStringLiteral("C"));
    EXPECT_EQ(blink.files.first().name, QStringLiteral("main.c"));
    // An unknown key returns false, and '.txt' is not a known file type.
    EXPECT_FALSE(catalogue.project_template(QStringLiteral("NO_TEMPLATE"), blink));
    EXPECT_FALSE(catalogue.is_known_file_type(QStringLiteral("notes.txt")));
}

namespace {

// Keeps what it is handed, or refuses everything.
class t_recording_keeper final : public t_catalogue_keeper
{
public:
    // Either refuses with 'the disk is full' and records nothing, or appends each changed table's
    // name in the order given and stores the counter it was handed.
    bool keep(const QList<t_fixture_table> &changed, int data_counter, QString &error) override
    {
        if (refuse) {
            error = QStringLiteral("the disk is full");
            return false;
        }
        for (const t_fixture_table &table : changed)
            kept_tables.append(table.name);
        kept_counter = data_counter;
        return true;
    }

    bool refuse = false;
    // Names accumulate across calls, so expectations count every change accepted since the keeper
    // was set.
    QStringList kept_tables;
    int kept_counter = 0;
};

} // namespace

TEST(FixtureCatalogue, EveryChangeReachesTheKeeperFirstAndARefusedOneChangesNothing)
{
    t_fixture_catalogue catalogue(4);
    t_recording_keeper keeper;
    catalogue.set_keeper(&keeper);
    const QString boards = QStringLiteral("board_summary.xml");
    const QString key_column = QStringLiteral("BOARD_SUMMARY_KEY");
    const auto board_name = [&] { return catalogue.find_row(boards, key_column, QStringLiteral("UNO_LIKE")).value("NAME"); };
    const QString name_before = board_name();
    QString error;

    // While the keeper refuses, each change fails with the keeper's own error text and nothing
    // takes effect: the board name, the board's field values and the counter of 4 all stay as they
    // were.
    keeper.refuse = true;
    EXPECT_FALSE(catalogue.set_row(boards, key_column, {{key_column, "UNO_LIKE"}, {"NAME", "Refused"}}, error));
    EXPECT_EQ(error, QStringLiteral("the disk is full"));
    EXPECT_FALSE(catalogue.replace_board_field_values(QStringLiteral("UNO_LIKE"), {}, error));
    // Raising the counter from 4 to 10 is a real change, so it goes to the keeper and is refused
    // too.
    EXPECT_FALSE(catalogue.raise_data_counter(10, error));
    EXPECT_EQ(board_name(), name_before);
    // The board's field values are still there, because the empty replacement was refused.
    EXPECT_FALSE(catalogue.find_row(QStringLiteral("board_field_data.xml"), key_column, QStringLiteral("UNO_LIKE")).isEmpty());
    EXPECT_EQ(catalogue.data_counter(), 4);

    keeper.refuse = false;
    ASSERT_TRUE(catalogue.set_row(boards, key_column, {{key_column, "UNO_LIKE"}, {"NAME", "Kept"}}, error));
    // An accepted set_row hands the keeper the changed table and then data_info.xml, together with
    // the new counter of 5.
    EXPECT_EQ(keeper.kept_tables, (QStringList{boards, QStringLiteral("data_info.xml")}));
    EXPECT_EQ(keeper.kept_counter, 5);
    EXPECT_EQ(board_name(), QStringLiteral("Kept"));
    // Raising to 3 when the counter is already 5 returns true and leaves the counter unchanged.
    EXPECT_TRUE(catalogue.raise_data_counter(3, error)) << "a lower counter is no change";
    EXPECT_EQ(catalogue.data_counter(), 5);

    // What was kept comes back into a fresh catalogue, counter and all.
    t_fixture_catalogue restarted;
    // restore loads a full set of tables, data_info.xml included, into a fresh catalogue, which
    // then reports the saved counter and rows.
    ASSERT_TRUE(restarted.restore(catalogue.tables(), error)) << error.toStdString();
    EXPECT_EQ(restarted.data_counter(), 5);
    EXPECT_EQ(restarted.find_row(boards, key_column, QStringLiteral("UNO_LIKE")).value("NAME"), QStringLiteral("Kept"));
    QList<t_fixture_table> damaged = catalogue.tables();
    // Appends to the first table, project_template.xml, a row with 'X' in every column; its
    // COMPUTER_LANGUAGE_KEY then names no language.
    damaged.first().rows.append(QStringList(damaged.first().columns.size(), QStringLiteral("X")));
    EXPECT_FALSE(restarted.restore(damaged, error)) << "a row that names nothing";
    // A failed restore keeps the state loaded by the previous restore.
    EXPECT_EQ(restarted.data_counter(), 5);
}
