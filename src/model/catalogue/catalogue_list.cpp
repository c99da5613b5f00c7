/*
 * Backs the lookup and table access of a catalogue list. The container's lists are kept as guarded
 * pointers, and a missing lookup or a missing table becomes an internal error that names the
 * class.
 */
#include "catalogue_list.h"

void t_catalogue_list::set_lookups(std::initializer_list<t_list_of_nodes *> lookups)
{
    m_lookups.clear();
    for (t_list_of_nodes *list : lookups)
        m_lookups.append(list);
}

t_list_of_nodes *t_catalogue_list::lookup_or_none(int index) const
{
    // An index past the end gives nullptr. So does a list that has been destroyed, because its
    // QPointer then reads null.
    return index < m_lookups.size() ? m_lookups.at(index).data() : nullptr;
}

t_list_of_nodes *t_catalogue_list::lookup_list(int index) const
{
    t_list_of_nodes *list = lookup_or_none(index);
    if (!list)
        throw t_error(QStringLiteral("Internal Error: lookup list %1 not set for %2").arg(index).arg(class_name()));
    return list;
}

t_buf_dataset_quorbix &t_catalogue_list::rows_table() const
{
    if (!dataset())
        throw t_error(QStringLiteral("Internal Error: no table given to ") + class_name());
    return *dataset();
}
