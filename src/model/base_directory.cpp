/*
 * Gives folders their open ability and installs each folder's own entry list as its child list.
 */
#include "base_directory.h"

t_base_directory::~t_base_directory()
{
    m_sub_list.reset();
}

bool t_base_directory::can_open() const
{
    return true;
}

void t_base_directory::set_sub_list(std::unique_ptr<t_base_list_directory> list)
{
    m_sub_list = std::move(list);
    set_subs(m_sub_list.get());
}
