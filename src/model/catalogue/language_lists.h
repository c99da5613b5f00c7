#pragma once

#include "model/catalogue/catalogue_list.h"

// The lists of file types, computer languages and templates.

// "file_type.xml".
class t_list_file_type : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;

    // Whether some file type of the list takes the file name's extension.
    bool has_file_type_for(const QString &file_name) const;
};

// "computer_language.xml".
class t_list_computer_language : public t_catalogue_list
{
    Q_OBJECT

public:
    t_list_computer_language(bool owns_items, t_node_able *owner_node);
    void load_items() override;
};

// "computer_language_file_type.xml", the file types each language uses; lookups: languages,
// file types. It makes no items.
class t_list_computer_language_file_type : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "project_template.xml"; lookups: languages (each template must name one; it keeps no link).
class t_list_project_template : public t_catalogue_list
{
    Q_OBJECT

public:
    t_list_project_template(bool owns_items, t_node_able *owner_node);
    void load_items() override;
};

// "computer_language_initial_files.xml", the languages' sets of initial files; lookups:
// languages.
class t_list_computer_language_initial_file : public t_catalogue_list
{
    Q_OBJECT

public:
    t_list_computer_language_initial_file(bool owns_items, t_node_able *owner_node);
    void load_items() override;
};

// "initial_files.xml"; lookups: sets of initial files.
class t_list_initial_file : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "source_template.xml".
class t_list_source_template : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};

// "computer_language_source_template.xml", the source templates each language offers (its
// language column is spelt COMPUTER_LANGAUGE_KEY); lookups: languages, source templates. It
// makes no items.
class t_list_computer_language_source_template : public t_catalogue_list
{
    Q_OBJECT

public:
    using t_catalogue_list::t_catalogue_list;
    void load_items() override;
};
