/*
 * Checks catalogue tables for the faults that stop the client's load. check_row tests one row
 * against each reference that starts from its table, finding the target table by exact name and
 * the key through that table's find, and adds the programmer-registration and memory-type rules
 * for environment_programmers_flags.xml. check_catalogue runs it over every row of every table and
 * then requires a numeric data counter; check_catalogue_row runs it for one candidate row.
 * Problems are collected as readable text and none stops the check, so one call reports every
 * fault at once.
 */
#include "catalogue_references.h"

namespace {

// Turns Latin-1 literals into a reference; optional is false unless given.
t_catalogue_reference ref(const char *table, const char *column, const char *target_table, const char *target_column,
                          bool optional = false)
{
    return {QString::fromLatin1(table), QString::fromLatin1(column), QString::fromLatin1(target_table),
            QString::fromLatin1(target_column), optional};
}

// Exact, case-sensitive match on the table name; the first table with that name wins, and null
// comes back when none has it.
const t_fixture_table *find_table(const QList<t_fixture_table> &tables, const QString &name)
{
    for (const t_fixture_table &t : tables) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

// A column the table lacks reads as empty text rather than failing, and row.value also gives empty
// text for a row shorter than the columns.
QString value_of(const t_fixture_table &table, const QStringList &row, const QString &column)
{
    const int c = table.column(column);
    return c < 0 ? QString() : row.value(c);
}

void check_row(const QList<t_fixture_table> &tables, const t_fixture_table &table, const QStringList &row,
               QStringList &problems)
{
    // Only references that start from this row's table apply; the rest of the list is skipped.
    for (const t_catalogue_reference &r : catalogue_references()) {
        if (r.table != table.name)
            continue;
        // A missing source column is reported for each row, and that reference is not followed
        // further.
        if (table.column(r.column) < 0) {
            problems.append(QStringLiteral("%1 has no column %2").arg(r.table, r.column));
            continue;
        }
        const QString key = value_of(table, row, r.column);
        // Only optional references tolerate an empty key; a required one with an empty key is
        // still looked up, and so is reported unless the target holds such a row.
        if (key.isEmpty() && r.optional)
            continue;
        const t_fixture_table *target = find_table(tables, r.target_table);
        // A target table that is absent counts the same as one that lacks the key.
        if (!target || target->find(r.target_column, key) < 0)
            problems.append(QStringLiteral("%1: %2 \"%3\" names no row of %4").arg(r.table, r.column, key, r.target_table));
    }

    // Rules beyond plain references: the environment and programmer pair must be listed together
    // in environment_programmers.xml, and the memory type must be one the client knows.
    if (table.name == QLatin1String("environment_programmers_flags.xml")) {
        const QString environment = value_of(table, row, QStringLiteral("ENVIRONMENT_KEY"));
        const QString programmer = value_of(table, row, QStringLiteral("PROGRAMMERS_KEY"));
        bool registered = false;
        if (const t_fixture_table *links = find_table(tables, QStringLiteral("environment_programmers.xml"))) {
            // Stops at the first matching link row. Both keys compare ignoring case, so "AVR" with
            // "usbasp" matches a link row holding "avr" with "USBASP".
            for (int i = 0; i < links->rows.size() && !registered; ++i)
                registered = links->value(i, QStringLiteral("ENVIRONMENT_KEY")).compare(environment, Qt::CaseInsensitive) == 0
                    && links->value(i, QStringLiteral("PROGRAMMERS_KEY")).compare(programmer, Qt::CaseInsensitive) == 0;
        }
        if (!registered)
            problems.append(QStringLiteral("%1: programmer \"%2\" is not registered for architecture \"%3\"")
                                .arg(table.name, programmer, environment));
        // Upper-cased before comparing, so "eeprom" passes. The problem text shows the upper-cased
        // value, and an empty or missing cell is reported as "".
        const QString memory = value_of(table, row, QStringLiteral("MEMORY_TYPE")).toUpper();
        if (memory != QLatin1String("PROGRAM") && memory != QLatin1String("EEPROM") && memory != QLatin1String("ELF"))
            problems.append(QStringLiteral("%1: unknown memory type \"%2\"").arg(table.name, memory));
    }
}

} // namespace

const QList<t_catalogue_reference> &catalogue_references()
{
    // Built on the first call and shared afterwards. Each entry names the source table, source
    // column, target table and target column, and whether an empty source key is allowed; only
    // family.xml's ENVIRONMENT_KEY is optional. Entries are checked in this order, so problems
    // appear in this order too.
    static const QList<t_catalogue_reference> references = {
        ref("project_template.xml", "COMPUTER_LANGUAGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY"),
        ref("computer_language_file_type.xml", "COMPUTER_LANGUAGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY"),
        ref("computer_language_file_type.xml", "FILE_TYPE_KEY", "file_type.xml", "FILE_TYPE_KEY"),
        ref("board_field_data.xml", "BOARD_SUMMARY_KEY", "board_summary.xml", "BOARD_SUMMARY_KEY"),
        ref("board_field_data.xml", "FIELDNAME", "fieldname.xml", "NAME"),
        ref("device_field_data.xml", "DEVICE_KEY", "device.xml", "DEVICE_KEY"),
        ref("device_field_data.xml", "FIELDNAME", "fieldname.xml", "NAME"),
        ref("environment_field.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY"),
        ref("environment_field.xml", "NAME", "fieldname.xml", "NAME"),
        ref("base_compiler_flags.xml", "BASE_COMPILER_KEY", "base_compiler.xml", "BASE_COMPILER_KEY"),
        ref("base_compiler_flags.xml", "FLAG_CATEGORY_KEY", "flag_categories.xml", "CATEGORY_KEY"),
        ref("family.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY", true),
        ref("family.xml", "MANUFACTURER_KEY", "manufacturer.xml", "MANUFACTURER_KEY"),
        ref("device.xml", "FAMILY_KEY", "family.xml", "FAMILY_KEY"),
        ref("environment_programmers.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY"),
        ref("environment_programmers.xml", "PROGRAMMERS_KEY", "programmers.xml", "PROGRAMMERS_KEY"),
        ref("environment_programmers_flags.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY"),
        ref("environment_programmers_flags.xml", "PROGRAMMERS_KEY", "programmers.xml", "PROGRAMMERS_KEY"),
        ref("compiler_output_files.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY"),
        ref("compiler_output_files.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY"),
        ref("compiler_post_link.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY"),
        ref("compiler_post_link.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY"),
        ref("environment.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY"),
        ref("defined_compile_include.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY"),
        ref("defined_link_include.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY"),
        ref("defined_link_flags.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY"),
        ref("defined_hashdef.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY"),
        ref("board_summary.xml", "BOOTLOADER_KEY", "bootloader.xml", "BOOTLOADER_KEY"),
        ref("board_summary.xml", "PROGRAMMERS_KEY", "programmers.xml", "PROGRAMMERS_KEY"),
        ref("board_summary.xml", "DEVICE_KEY", "device.xml", "DEVICE_KEY"),
        ref("compilers.xml", "BASE_COMPILER_KEY", "base_compiler.xml", "BASE_COMPILER_KEY"),
        ref("computer_language_compiler.xml", "COMPUTER_LANGUAGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY"),
        ref("computer_language_compiler.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY"),
        ref("compiler_device.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY"),
        ref("compiler_device.xml", "DEVICE_KEY", "device.xml", "DEVICE_KEY"),
        ref("file_flags.xml", "FILE_TYPE_KEY", "file_type.xml", "FILE_TYPE_KEY"),
        ref("file_flags.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY"),
        ref("environment_compiler.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY"),
        ref("environment_compiler.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY"),
        ref("board_link_script.xml", "BOARD_SUMMARY_KEY", "board_summary.xml", "BOARD_SUMMARY_KEY"),
        ref("environment_compiler_file_flag_define.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY"),
        ref("environment_compiler_file_flag_define.xml", "COMPILERS_KEY", "compilers.xml", "COMPILERS_KEY"),
        ref("environment_compiler_file_flag_define.xml", "ENVIRONMENT_KEY", "environment.xml", "ENVIRONMENT_KEY"),
        ref("defined_file_action.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY"),
        ref("defined_file_action.xml", "FILE_TYPE_KEY", "file_type.xml", "FILE_TYPE_KEY"),
        ref("defined_file_flag_list.xml", "FILE_FLAG_DEFINE_KEY", "file_flag_define.xml", "FILE_FLAG_DEFINE_KEY"),
        ref("defined_file_flag_list.xml", "FILE_TYPE_KEY", "file_type.xml", "FILE_TYPE_KEY"),
        ref("computer_language_initial_files.xml", "COMPUTER_LANGUAGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY"),
        ref("initial_files.xml", "COMPUTER_LANGUAGE_INITIAL_FILES_KEY", "computer_language_initial_files.xml",
            "COMPUTER_LANGUAGE_INITIAL_FILES_KEY"),
        ref("computer_language_source_template.xml", "COMPUTER_LANGAUGE_KEY", "computer_language.xml", "COMPUTER_LANGUAGE_KEY"),
        ref("computer_language_source_template.xml", "SOURCE_TEMPLATE_KEY", "source_template.xml", "SOURCE_TEMPLATE_KEY"),
    };
    return references;
}

QStringList check_catalogue(const QList<t_fixture_table> &tables)
{
    QStringList problems;
    for (const t_fixture_table &table : tables) {
        // Every row is checked against the full set of tables, so a reference into any table
        // resolves, including one that comes later in the list.
        for (const QStringList &row : table.rows)
            check_row(tables, table, row, problems);
    }
    // The counter must sit in the first row's DATA_COUNTER cell and parse as an int. A missing
    // table, a table without rows, or text such as "12a" each give this one problem.
    const t_fixture_table *info = find_table(tables, QStringLiteral("data_info.xml"));
    bool counter_ok = false;
    if (info && !info->rows.isEmpty())
        info->value(0, QStringLiteral("DATA_COUNTER")).toInt(&counter_ok);
    if (!counter_ok)
        problems.append(QStringLiteral("data_info.xml holds no data counter"));
    return problems;
}

QStringList check_catalogue_row(const QList<t_fixture_table> &tables, const QString &table, const QStringList &row)
{
    QStringList problems;
    // Only the row's outgoing references and the flag-table rules are checked. Rows elsewhere that
    // name this row are left to the caller, as delete_row checks them before it removes a key.
    if (const t_fixture_table *t = find_table(tables, table))
        check_row(tables, *t, row, problems);
    else
        problems.append(QStringLiteral("The catalogue has no table %1").arg(table));
    return problems;
}
