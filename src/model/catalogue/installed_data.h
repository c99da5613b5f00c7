#pragma once

#include "model/base_installed_data.h"

#include <QString>

#include <memory>
#include <vector>

class Tdata_module_wiring;
class t_catalogue_list;
class t_list_based_compiler;
class t_list_based_compiler_flag;
class t_list_board;
class t_list_board_field_data;
class t_list_board_link_script;
class t_list_bootloader;
class t_list_compiler;
class t_list_compiler_output_file;
class t_list_compiler_post_link;
class t_list_computer_language;
class t_list_computer_language_file_type;
class t_list_computer_language_initial_file;
class t_list_computer_language_source_template;
class t_list_data_info;
class t_list_defined_compile_include;
class t_list_defined_file_action;
class t_list_defined_file_flags;
class t_list_defined_hashdef;
class t_list_defined_link_include;
class t_list_device;
class t_list_device_field_data;
class t_list_environment;
class t_list_environment_compiler;
class t_list_environment_compiler_file_flag_define;
class t_list_environment_field;
class t_list_environment_link_flags;
class t_list_environment_programmer_flags;
class t_list_environmnet_programmer;
class t_list_family;
class t_list_fieldname;
class t_list_file_flag_define;
class t_list_file_type;
class t_list_flag_category;
class t_list_initial_file;
class t_list_manufacturer;
class t_list_programmer;
class t_list_project_template;
class t_list_source_template;

// One server's catalogue: the 38 typed lists of its items, filled from the server's cached
// tables. Make it, create_lists with the cache folder, then load_all.
//
// It owns its lists and the tables they were read from. Freeing it frees the lists, the latest
// made first, so that an item leaves the lists that refer to it while those are whole; the
// group nodes of its children go after the lists they show.
class t_installed_data : public t_base_installed_data
{
    Q_OBJECT

public:
    explicit t_installed_data(t_log_callback log_handler);
    ~t_installed_data() override;

    int image_index() const override;

    // Keeps the folder and makes the lists, each owned by this container (the board and device
    // field-value lists only refer to their items), with their lookup lists wired.
    void create_lists(const QString &cache_dir);
    const QString &cache_dir() const { return m_cache_dir; }

    // Reads every table of the cache folder, then loads the lists in order, logging
    // "loading : <label>" before each. False with the reason when a table cannot be read or a
    // list cannot load (a key that names nothing, a missing column); the lists loaded before
    // keep their items.
    virtual bool load_all(QString &error);

    // The catalogue's data counter (0 before a load): the version of the cached catalogue.
    int get_data_version() const;

    // The in-memory tables of the last load; none before.
    Tdata_module_wiring *table_module() const { return m_table_module.get(); }

    // The lists, in the order they load.
    t_list_data_info *data_info() const;
    t_list_fieldname *field_names() const;
    t_list_file_type *file_types() const;
    t_list_based_compiler *base_compilers() const;
    t_list_flag_category *flag_categories() const;
    t_list_based_compiler_flag *base_compiler_flags() const;
    t_list_compiler *compilers() const;
    t_list_environment *environments() const;
    t_list_environment_field *environment_fields() const;
    t_list_manufacturer *manufacturers() const;
    t_list_family *families() const;
    t_list_device *devices() const;
    t_list_programmer *programmers() const;
    t_list_bootloader *bootloaders() const;
    t_list_board *boards() const;
    t_list_board_link_script *board_link_scripts() const;
    t_list_board_field_data *board_field_data() const;
    t_list_device_field_data *device_field_data() const;
    t_list_file_flag_define *file_flag_defines() const;
    t_list_defined_file_flags *defined_file_flags() const;
    t_list_defined_file_action *defined_file_actions() const;
    t_list_compiler_post_link *compiler_post_links() const;
    t_list_compiler_output_file *compiler_output_files() const;
    t_list_computer_language *computer_languages() const;
    t_list_computer_language_file_type *computer_language_file_types() const;
    t_list_project_template *project_templates() const;
    t_list_computer_language_initial_file *computer_language_initial_files() const;
    t_list_initial_file *initial_files() const;
    t_list_environmnet_programmer *environment_programmers() const;
    t_list_environment_programmer_flags *environment_programmer_flags() const;
    t_list_environment_compiler *environment_compilers() const;
    t_list_environment_link_flags *environment_link_flags() const;
    t_list_defined_hashdef *defined_hashdefs() const;
    t_list_defined_compile_include *defined_compile_includes() const;
    t_list_defined_link_include *defined_link_includes() const;
    t_list_environment_compiler_file_flag_define *environment_compiler_file_flag_defines() const;
    t_list_source_template *source_templates() const;
    t_list_computer_language_source_template *computer_language_source_templates() const;

protected:
    // Logs the label, gives the list its table, loads it and sets its data folder.
    void load_list(t_catalogue_list *list, const QString &table_file, const QString &label);
    // Frees the lists (the latest made first) and the tables; a subclass that frees something
    // of its own before the children calls it first.
    void free_lists();

private:
    template <class List>
    List *list_at(size_t index) const;

    QString m_cache_dir;
    std::vector<std::unique_ptr<t_catalogue_list>> m_lists; // in load order
    std::unique_ptr<Tdata_module_wiring> m_table_module;
    std::unique_ptr<t_list_of_nodes> m_children;
};
