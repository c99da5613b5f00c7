#pragma once

#include "model/catalogue/admin_edited_list.h"

// The lists of architectures and compilers. Each loads its table of the catalogue cache; the
// comment names the lookup lists the container gives it, first to last.

// "base_compiler.xml".
class t_list_based_compiler : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "flag_categories.xml"; lookups: base compilers (each gets its copy of every category).
class t_list_flag_category : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "base_compiler_flags.xml"; lookups: base compilers, flag categories.
class t_list_based_compiler_flag : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "compilers.xml"; lookups: base compilers. Administrators save compilers with
// exec_update_compiler.
class t_list_compiler : public t_admin_edited_list
{
    Q_OBJECT

public:
    t_list_compiler(bool owns_items, t_node_able *owner_node);
    void load_items() override;

    // Where a compiler's base compiler is found by key; none outside the catalogue.
    t_list_of_nodes *base_compiler_lookup() const { return lookup_or_none(0); }

protected:
    bool send_update(INuvel &service, t_soap_session &session, t_soap_named_item &record,
                     t_soap_record_action action) override;
    std::unique_ptr<t_list_able> make_item() const override;
    QString missing_link(const t_list_able &item) const override;
};

// "environment.xml"; lookups: compilers (the default compiler). Administrators save
// architectures with exec_update_architecture.
class t_list_environment : public t_admin_edited_list
{
    Q_OBJECT

public:
    t_list_environment(bool owns_items, t_node_able *owner_node);
    void load_items() override;

    // Where an architecture's default compiler is found by key; none outside the catalogue.
    t_list_of_nodes *compiler_lookup() const { return lookup_or_none(0); }

protected:
    bool send_update(INuvel &service, t_soap_session &session, t_soap_named_item &record,
                     t_soap_record_action action) override;
    std::unique_ptr<t_list_able> make_item() const override;
    QString missing_link(const t_list_able &item) const override;
};

// "compiler_post_link.xml"; lookups: compilers, architectures. The tasks go to their compiler.
class t_list_compiler_post_link : public t_catalogue_list
{
    Q_OBJECT

public:
    t_list_compiler_post_link(bool owns_items, t_node_able *owner_node);
    void load_items() override;
};

// "compiler_output_files.xml"; lookups: compilers, architectures. The files go to their
// compiler.
class t_list_compiler_output_file : public t_catalogue_list
{
    Q_OBJECT

public:
    t_list_compiler_output_file(bool owns_items, t_node_able *owner_node);
    void load_items() override;
};

// "environment_compiler.xml", which compilers each architecture offers; lookups: compilers,
// architectures. It makes no items.
class t_list_environment_compiler : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};
