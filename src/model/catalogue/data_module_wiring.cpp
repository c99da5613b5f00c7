/*
 * Reads every catalogue table file into memory once, sorts those named in row_orders by their
 * column, and keeps each under its file name for the lists to find. load_all first drops earlier
 * tables, then opens the files in table_files order. A file named a second time is copied from its
 * first table instead of being read again. Any t_error stops the load and becomes the returned
 * text, while tables opened before the failure stay in m_tables until the next call.
 */
#include "data_module_wiring.h"

#include "tables/buf_utils.h"
#include "tables/quorbix_error.h"

namespace {

// The column a table's rows are ordered by, and how; tables not named keep the file's order.
struct t_row_order
{
    // Compared with the whole file name, as given in table_files.
    const char *file;
    const char *column;
    // How the column's text is compared when the rows are sorted.
    t_text_order order;
};

// order_rows uses the first entry whose file matches. Each file appears here once, and files not
// listed keep their row order from the file.
const t_row_order row_orders[] = {
    {"file_type.xml", "NAME", t_text_order::by_code},
    {"flag_categories.xml", "NAME", t_text_order::by_code},
    {"base_compiler_flags.xml", "NAME", t_text_order::by_code},
    {"base_compiler.xml", "NAME", t_text_order::by_code},
    {"manufacturer.xml", "NAME", t_text_order::by_code},
    {"family.xml", "NAME", t_text_order::by_code},
    {"device.xml", "NAME", t_text_order::by_code},
    {"environment.xml", "NAME", t_text_order::by_code},
    {"defined_compile_include.xml", "NAME", t_text_order::by_code},
    {"defined_link_include.xml", "NAME", t_text_order::by_code},
    {"board_summary.xml", "NAME", t_text_order::by_code},
    {"compilers.xml", "NAME", t_text_order::by_code},
    {"computer_language.xml", "NAME", t_text_order::by_code},
    // Positions are numbers: 9 comes before 10 (link order depends on it).
    {"defined_link_flags.xml", "POSITION", t_text_order::numbers_by_value},
    {"defined_file_flag_list.xml", "POSITION", t_text_order::numbers_by_value},
    {"source_template.xml", "ORDER_BY", t_text_order::numbers_by_value},
};

// The column must exist, or require_columns raises an error naming the file. For example,
// defined_link_flags.xml sorts POSITION values 10 and 9 as numbers, giving 9 then 10, where a text
// sort would put 10 first.
void order_rows(const QString &file, t_buf_dataset_quorbix &table)
{
    for (const t_row_order &order : row_orders) {
        if (file == QLatin1String(order.file)) {
            require_columns(table, {QString::fromLatin1(order.column)}, file);
            table.order_by({QString::fromLatin1(order.column)}, order.order);
            return;
        }
    }
    // Tables without an order are only moved to their first row.
    table.first();
}

} // namespace

Tdata_module_wiring::Tdata_module_wiring() = default;
Tdata_module_wiring::~Tdata_module_wiring() = default;

// Built once, on the first call. Because table() returns the first match, it never finds the
// second file_flags.xml entry.
const QStringList &Tdata_module_wiring::table_files()
{
    static const QStringList files = {
        QStringLiteral("project_template.xml"),
        QStringLiteral("computer_language_file_type.xml"),
        QStringLiteral("board_field_data.xml"),
        QStringLiteral("device_field_data.xml"),
        QStringLiteral("environment_field.xml"),
        QStringLiteral("fieldname.xml"),
        QStringLiteral("file_type.xml"),
        QStringLiteral("flag_categories.xml"),
        QStringLiteral("base_compiler_flags.xml"),
        QStringLiteral("base_compiler.xml"),
        QStringLiteral("manufacturer.xml"),
        QStringLiteral("family.xml"),
        QStringLiteral("device.xml"),
        QStringLiteral("programmers.xml"),
        QStringLiteral("environment_programmers.xml"),
        QStringLiteral("environment_programmers_flags.xml"),
        QStringLiteral("compiler_output_files.xml"),
        QStringLiteral("compiler_post_link.xml"),
        QStringLiteral("environment.xml"),
        QStringLiteral("defined_compile_include.xml"),
        QStringLiteral("defined_link_include.xml"),
        QStringLiteral("defined_link_flags.xml"),
        QStringLiteral("defined_hashdef.xml"),
        QStringLiteral("bootloader.xml"),
        QStringLiteral("board_summary.xml"),
        QStringLiteral("compilers.xml"),
        QStringLiteral("computer_language.xml"),
        QStringLiteral("computer_language_compiler.xml"),
        QStringLiteral("compiler_device.xml"),
        QStringLiteral("file_flags.xml"),
        QStringLiteral("environment_compiler.xml"),
        QStringLiteral("board_link_script.xml"),
        QStringLiteral("file_flag_define.xml"),
        QStringLiteral("file_flags.xml"),
        QStringLiteral("environment_compiler_file_flag_define.xml"),
        QStringLiteral("defined_file_action.xml"),
        QStringLiteral("defined_file_flag_list.xml"),
        QStringLiteral("computer_language_initial_files.xml"),
        QStringLiteral("initial_files.xml"),
        QStringLiteral("source_template.xml"),
        QStringLiteral("computer_language_source_template.xml"),
        QStringLiteral("data_info.xml"),
    };
    return files;
}

bool Tdata_module_wiring::load_all(QString &error, const QString &folder)
{
    // Starting empty means a second call replaces every table, and a failed call leaves no error
    // text from an earlier one.
    error.clear();
    m_tables.clear();
    try {
        for (const QString &file : table_files()) {
            auto table = std::make_unique<t_buf_dataset_quorbix>();
            // This runs before the current file's entry is pushed, so a hit is always an earlier
            // entry with the same name; in this list, only the second file_flags.xml.
            if (const t_buf_dataset_quorbix *read_before = this->table(file))
                *table = *read_before; // the same file again: an independent copy of it
            else
                open_table_in(*table, folder, file);
            // A copied table is sorted again. file_flags.xml has no row_orders entry, so it is
            // only moved to its first row.
            order_rows(file, *table);
            m_tables.push_back({file, std::move(table)});
        }
    } catch (const t_error &e) {
        error = e.text();
        return false;
    }
    return true;
}

// A linear search over the files in load order, stopping at the first match.
t_buf_dataset_quorbix *Tdata_module_wiring::table(const QString &file_name) const
{
    for (const t_entry &entry : m_tables) {
        if (entry.file == file_name)
            return entry.table.get();
    }
    return nullptr;
}
