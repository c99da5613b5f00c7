#pragma once

#include "model/catalogue/catalogue_list.h"

// "data_info.xml": the catalogue's data counter, its version. It holds no items.
class t_list_data_info : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;

    // Reads DATA_COUNTER of the first row as a decimal integer; a table without a row, or a
    // counter that is no such number, raises "'<text>' is not a valid integer value".
    void load_items() override;

    // 0 until loaded.
    int data_counter() const { return m_data_counter; }

private:
    int m_data_counter = 0;
};
