/*
 * Gives lists their shared error paths, default element access and the text list's storage. The
 * base accessors fail for every index, so elements are reached only through whichever accessors a
 * list type overrides. `clone` builds an empty list of the same type and assigns into it.
 */
#include "protocol/soap_list.h"

#include "protocol/service_errors.h"

#include <typeinfo>

namespace {

[[noreturn]] void throw_index_out_of_bound(int index)
{
    throw t_service_error(QStringLiteral("Index out of bound : %1.").arg(index));
}

} // namespace

void throw_invalid_array_length(int count)
{
    throw t_service_error(QStringLiteral("Invalid array length : %1.").arg(count));
}

// Any index fails here; only record lists override this.
t_soap_record &t_soap_list::record_at(int index) const
{
    throw_index_out_of_bound(index);
}

const QString &t_soap_list::text_at(int index) const
{
    throw_index_out_of_bound(index);
}

void t_soap_list::set_text_at(int index, const QString &)
{
    throw_index_out_of_bound(index);
}

std::unique_ptr<t_soap_list> t_soap_list::clone() const
{
    std::unique_ptr<t_soap_list> copy = create_empty();
    copy->assign(this);
    return copy;
}

void t_soap_list::check_index(int index) const
{
    // Bounds come from the virtual `length`, so each list type's own count applies.
    if (index < 0 || index >= length())
        throw_index_out_of_bound(index);
}

void t_soap_text_list::set_length(int count)
{
    if (count < 0)
        count = 0;
    if (count < m_items.size())
        m_items.resize(count);
    while (m_items.size() < count)
        m_items.append(QString());
}

const QString &t_soap_text_list::get_item(int index) const
{
    check_index(index);
    return m_items.at(index);
}

void t_soap_text_list::set_item(int index, const QString &value)
{
    check_index(index);
    m_items[index] = value;
}

void t_soap_text_list::assign(const t_soap_list *source)
{
    // A null source or one of another list type leaves the items unchanged.
    if (!source || typeid(*source) != typeid(*this))
        return;
    m_items = static_cast<const t_soap_text_list *>(source)->m_items;
}
