/*
 * Converts a library to and from its service record (t_soap_system_library) and builds a fresh
 * record from a library. The base constructor also gives each library its own list of the
 * libraries it depends on.
 */
#include "library_common_base.h"

#include "protocol/soap_records.h"

t_library_common_base::t_library_common_base(t_log_callback log_handler)
    : t_node_able(std::move(log_handler))
    , m_depends(std::make_unique<t_list_of_nodes>(false, this))
{}

t_library_common_base::~t_library_common_base() = default;

void t_library_common_base::to_soap(t_soap_system_library &record) const
{
    record.key = key();
    record.name = name();
    record.description = description();
    record.header_filename = m_header_filename;
    record.filename = m_root;
    record.is_system = m_is_system;
    record.is_ood = m_is_ood;
    record.is_public = m_is_public;
}

void t_library_common_base::from_soap(const t_soap_system_library &record)
{
    set_key(record.key);
    set_name(record.name);
    set_description(record.description);
    m_header_filename = record.header_filename;
    m_root = record.filename;
    m_is_system = record.is_system;
    m_is_ood = record.is_ood;
    m_is_public = record.is_public;
}

std::unique_ptr<t_soap_system_library> soap_system_library_from(const t_library_common_base &library)
{
    auto record = std::make_unique<t_soap_system_library>();
    library.to_soap(*record);
    return record;
}
