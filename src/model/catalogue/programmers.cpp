/*
 * Names programmer command templates after their memory, picks the template for a memory and
 * architecture, and builds programmer and bootloader nodes. A programmer owns its templates list
 * and shows it through a "flags" container, which is the one entry of its non-owning children
 * list.
 */
#include "programmers.h"

const QStringList &t_programmer_flags::memory_names()
{
    static const QStringList names{QStringLiteral("PROGRAM"), QStringLiteral("EEPROM"), QStringLiteral("ELF")};
    return names;
}

void t_programmer_flags::set_memory_type(int memory_type)
{
    m_memory_type = memory_type;
    // QStringList::value gives an empty string out of range, so type 3 or -1 leaves the row
    // unnamed.
    set_name(memory_names().value(memory_type));
}

t_programmer_flags *t_list_programmer_flags::find_by_memory_type(int memory_type,
                                                                 const t_environment *architecture) const
{
    // Rows (EEPROM,A), (PROGRAM,A), (PROGRAM,B): PROGRAM on B gives the third; on C or null it
    // gives the second.
    t_programmer_flags *first = nullptr;
    for (int i = 0; i < count(); ++i) {
        auto *row = static_cast<t_programmer_flags *>(item(i));
        if (row->memory_type() != memory_type)
            continue;
        if (architecture && row->environment() == architecture)
            return row;
        if (!first)
            first = row;
    }
    return first;
}

t_programmer::t_programmer()
    : t_node_able(t_log_callback())
    , m_settings(std::make_unique<t_list_programmer_flags>(true, this))
    , m_children(std::make_unique<t_list_of_nodes>(false, this))
{
    set_editor_class(QStringLiteral("Tfr_programmer"));
    m_settings_node = t_container::showing(log_handler(), QStringLiteral("flags"), QStringLiteral("flags"),
                                           m_settings.get());
    set_subs(m_children.get());
    // The children list does not own the container; m_settings_node keeps it alive.
    m_children->add_item(m_settings_node.get());
}

t_programmer::~t_programmer()
{
    // The children list, which refers to the settings node, goes first.
    m_children.reset();
    m_settings.reset();
    m_settings_node.reset();
}

int t_programmer::image_index() const
{
    return -1;
}

t_bootloader::t_bootloader()
    : t_list_able(t_log_callback())
{
    set_editor_class(QStringLiteral("Tfr_bootloader"));
}

int t_bootloader::image_index() const
{
    return -1;
}
