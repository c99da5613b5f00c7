/*
 * Builds build option sets and finds the set a board should use. The constructor makes the two
 * per-file-type lists without ownership and the four option lists with ownership, and wraps those
 * four in group containers. fill_defined_build copies a set's options into a server record,
 * filling the board's field values into each option text. find_board_build_data follows board to
 * architecture, then find_compiler_file_flag_define scans that architecture's links for the
 * compiler.
 */
#include "build_option_sets.h"

#include "model/catalogue/build_option_set_lists.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "protocol/soap_records.h"

namespace {

// Entry i of the array takes option i's key and its name with the board's values filled in.
template <class Array>
void fill_options(Array &array, const t_list_of_nodes &options, const t_list_board_field_data &board_values)
{
    // The array is resized to the option count and every entry is fully overwritten; no options
    // gives an empty array.
    array.set_length(options.count());
    for (int i = 0; i < options.count(); ++i) {
        auto &entry = array.get_item(i);
        entry.key = options.item(i)->key();
        entry.name = board_values.substitute_fields(options.item(i)->name());
        entry.is_deleted = false;
    }
}

} // namespace

// The per-file-type lists do not own their rows, which their table lists own; the four option
// lists own the plain nodes that t_list_set_options adds.
t_file_flag_define::t_file_flag_define()
    : t_node_able(t_log_callback())
    , m_file_actions(std::make_unique<t_list_defined_file_action>(false, this))
    , m_file_flags(std::make_unique<t_list_defined_file_flags>(false, this))
    , m_linker_flags(std::make_unique<t_list_of_nodes>(true, this))
    , m_hash_defines(std::make_unique<t_list_of_nodes>(true, this))
    , m_compiler_includes(std::make_unique<t_list_of_nodes>(true, this))
    , m_link_includes(std::make_unique<t_list_of_nodes>(true, this))
    , m_children(std::make_unique<t_list_of_nodes>(false, this))
{
    set_editor_class(QString());
    m_link_includes_node = t_container::showing({}, QStringLiteral("link_include"), {}, m_link_includes.get());
    m_linker_flags_node = t_container::showing({}, QStringLiteral("linker_flags"), {}, m_linker_flags.get());
    m_compiler_includes_node = t_container::showing({}, QStringLiteral("compiler_include"), {}, m_compiler_includes.get());
    m_hash_defines_node = t_container::showing({}, QStringLiteral("hash_defines"), {}, m_hash_defines.get());
    set_subs(m_children.get());
}

t_file_flag_define::~t_file_flag_define()
{
    m_children.reset();
    m_file_actions.reset();
    m_file_flags.reset();
    m_linker_flags.reset();
    m_hash_defines.reset();
    m_compiler_includes.reset();
    m_link_includes.reset();
    m_link_includes_node.reset();
    m_linker_flags_node.reset();
    m_compiler_includes_node.reset();
    m_hash_defines_node.reset();
}

void t_file_flag_define::fill_defined_build(t_soap_defined_build &defined_build, const t_board &board) const
{
    // The board's field values and the record's five arrays are dereferenced unchecked, so they
    // must exist.
    const t_list_board_field_data &board_values = *board.field_values();
    t_soap_array_defined_file_flag &file_flags = *defined_build.array_defined_file_flag;
    file_flags.set_length(m_file_flags->count());
    for (int i = 0; i < m_file_flags->count(); ++i) {
        const auto *option = static_cast<const t_defined_file_flags *>(m_file_flags->item(i));
        t_soap_defined_file_flag &entry = file_flags.get_item(i);
        // The file-type link is weak: a file type that is gone yields an empty key.
        entry.fk_file_type = option->file_type() ? option->file_type()->key() : QString();
        entry.name = board_values.substitute_fields(option->name());
        entry.is_deleted = false;
    }
    fill_options(*defined_build.array_compiler_include, *m_compiler_includes, board_values);
    fill_options(*defined_build.array_link_include, *m_link_includes, board_values);
    fill_options(*defined_build.array_hash_define, *m_hash_defines, board_values);
    fill_options(*defined_build.array_link_option, *m_linker_flags, board_values);
}

// Matches by object identity, not by key; a later link for the same compiler is never reached.
t_file_flag_define *find_compiler_file_flag_define(const t_list_of_nodes &links, const t_compiler *compiler)
{
    if (!compiler)
        return nullptr;
    for (int i = 0; i < links.count(); ++i) {
        const auto *link = static_cast<const t_environment_compiler_file_flag_define *>(links.item(i));
        if (link->compiler() == compiler)
            return link->define();
    }
    return nullptr;
}

t_file_flag_define *find_board_build_data(const t_board &board, const t_compiler *compiler)
{
    const t_environment *architecture = board.architecture();
    // A board whose architecture chain breaks gives none before any link is scanned.
    return architecture ? find_compiler_file_flag_define(*architecture->compiler_flag_defines(), compiler) : nullptr;
}
