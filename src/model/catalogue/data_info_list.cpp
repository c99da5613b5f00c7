/*
 * Loads the catalogue's data counter from the first row of its table straight into the list's own
 * member, and fails when the table has no row.
 */
#include "data_info_list.h"

void t_list_data_info::load_items()
{
    const auto columns = t_column_binding<t_list_data_info>().decimal(
        QStringLiteral("DATA_COUNTER"), &t_list_data_info::m_data_counter, &t_list_data_info::m_data_counter);
    t_buf_dataset_quorbix &table = rows_table();
    columns.require_columns(table, source_file());
    table.first();
    if (table.eof())
        throw t_error(QStringLiteral("'' is not a valid integer value"));
    columns.read_row(table, *this);
}
