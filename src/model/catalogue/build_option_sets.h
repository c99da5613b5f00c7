#pragma once

#include "model/catalogue/architectures.h"
#include "model/catalogue/languages.h"

#include <QPointer>

#include <memory>

class t_board;
class t_list_defined_file_action;
class t_list_defined_file_flags;
class t_list_of_nodes;
class t_soap_defined_build;

// Build option sets: the catalogue's default build options, which a new target of a project
// starts from, and which set each compiler uses on each architecture.

// One set of build options: per file type the compile options and action, and lists of linker
// options, preprocessor definitions, compiler include folders and link include folders (each
// entry a plain node whose name is the option). No frame edits a set: it has no editor class,
// and the architecture editor shows its four option lists in lists of its own.
class t_file_flag_define : public t_node_able
{
    Q_OBJECT

public:
    t_file_flag_define(); // made without a log
    ~t_file_flag_define() override;

    t_list_defined_file_action *file_actions() const { return m_file_actions.get(); }
    t_list_defined_file_flags *file_flags() const { return m_file_flags.get(); }
    t_list_of_nodes *linker_flags() const { return m_linker_flags.get(); }
    t_list_of_nodes *hash_defines() const { return m_hash_defines.get(); }
    t_list_of_nodes *compiler_includes() const { return m_compiler_includes.get(); }
    t_list_of_nodes *link_includes() const { return m_link_includes.get(); }

    // The group nodes "link_include", "linker_flags", "compiler_include" and "hash_defines".
    t_container *link_includes_node() const { return m_link_includes_node.get(); }
    t_container *linker_flags_node() const { return m_linker_flags_node.get(); }
    t_container *compiler_includes_node() const { return m_compiler_includes_node.get(); }
    t_container *hash_defines_node() const { return m_hash_defines_node.get(); }

    // Fills the record's option arrays from the set, the board's field values filled into every
    // option; the compile actions are not copied, and nothing else of the record changes.
    void fill_defined_build(t_soap_defined_build &defined_build, const t_board &board) const;

private:
    std::unique_ptr<t_list_defined_file_action> m_file_actions;
    std::unique_ptr<t_list_defined_file_flags> m_file_flags;
    std::unique_ptr<t_list_of_nodes> m_linker_flags;
    std::unique_ptr<t_list_of_nodes> m_hash_defines;
    std::unique_ptr<t_list_of_nodes> m_compiler_includes;
    std::unique_ptr<t_list_of_nodes> m_link_includes;
    std::unique_ptr<t_container> m_link_includes_node;
    std::unique_ptr<t_container> m_linker_flags_node;
    std::unique_ptr<t_container> m_compiler_includes_node;
    std::unique_ptr<t_container> m_hash_defines_node;
    std::unique_ptr<t_list_of_nodes> m_children; // stays empty
};

// What a set keeps per file type: the set and the file type.
class t_file_type_option : public t_list_able
{
    Q_OBJECT

public:
    using t_list_able::t_list_able;

    t_file_flag_define *define() const { return m_define.data(); }
    void set_define(t_file_flag_define *define) { m_define = define; }
    t_file_type *file_type() const { return m_file_type.data(); }
    void set_file_type(t_file_type *file_type) { m_file_type = file_type; }

private:
    QPointer<t_file_flag_define> m_define;
    QPointer<t_file_type> m_file_type;
};

// The compile options of a set for one file type; the name is the option text.
class t_defined_file_flags : public t_file_type_option
{
    Q_OBJECT

public:
    using t_file_type_option::t_file_type_option;
};

// The compile action of a set for one file type; the name is the action, the key the file
// type's key.
class t_defined_file_action : public t_file_type_option
{
    Q_OBJECT

public:
    using t_file_type_option::t_file_type_option;
};

// Which set one compiler uses on one architecture.
class t_environment_compiler_file_flag_define : public t_list_able
{
    Q_OBJECT

public:
    using t_list_able::t_list_able;

    t_compiler *compiler() const { return m_compiler.data(); }
    void set_compiler(t_compiler *compiler) { m_compiler = compiler; }
    t_file_flag_define *define() const { return m_define.data(); }
    void set_define(t_file_flag_define *define) { m_define = define; }

private:
    QPointer<t_compiler> m_compiler;
    QPointer<t_file_flag_define> m_define;
};

// The set of the first link (in list order) whose compiler is this very compiler object; none
// for no compiler or no such link.
t_file_flag_define *find_compiler_file_flag_define(const t_list_of_nodes &links, const t_compiler *compiler);

// The set the board's architecture assigns to the compiler; none when the board has no
// architecture (the chain board -> device -> family -> architecture breaks) or the
// architecture has no set for the compiler. Callers say "No build data defined".
t_file_flag_define *find_board_build_data(const t_board &board, const t_compiler *compiler);
