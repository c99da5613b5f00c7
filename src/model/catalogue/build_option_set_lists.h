#pragma once

#include "model/catalogue/catalogue_list.h"

class t_file_flag_define;

// The lists of build option sets and their parts.

// "file_flag_define.xml".
class t_list_file_flag_define : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "defined_file_flag_list.xml", compile options per file type; lookups: sets, file types.
class t_list_defined_file_flags : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "defined_file_action.xml", the compile action per file type; lookups: sets, file types.
class t_list_defined_file_action : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// A table of one of a set's option lists; lookups: sets. Each row adds a plain node named
// after the option to its set's list; this list stays empty.
class t_list_set_options : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;

protected:
    // The set's list that the table fills.
    virtual t_list_of_nodes *options_of(const t_file_flag_define &set) const = 0;
};

// "defined_link_flags.xml": linker options.
class t_list_environment_link_flags : public t_list_set_options
{
    Q_OBJECT

public:
    using t_list_set_options::t_list_set_options;

protected:
    t_list_of_nodes *options_of(const t_file_flag_define &set) const override;
};

// "defined_hashdef.xml": preprocessor definitions.
class t_list_defined_hashdef : public t_list_set_options
{
    Q_OBJECT

public:
    using t_list_set_options::t_list_set_options;

protected:
    t_list_of_nodes *options_of(const t_file_flag_define &set) const override;
};

// "defined_compile_include.xml": compiler include folders.
class t_list_defined_compile_include : public t_list_set_options
{
    Q_OBJECT

public:
    using t_list_set_options::t_list_set_options;

protected:
    t_list_of_nodes *options_of(const t_file_flag_define &set) const override;
};

// "defined_link_include.xml": link include folders.
class t_list_defined_link_include : public t_list_set_options
{
    Q_OBJECT

public:
    using t_list_set_options::t_list_set_options;

protected:
    t_list_of_nodes *options_of(const t_file_flag_define &set) const override;
};

// "environment_compiler_file_flag_define.xml", which set each compiler uses on each
// architecture; lookups: compilers, architectures, sets.
class t_list_environment_compiler_file_flag_define : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};
