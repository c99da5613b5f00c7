/*
 * Builds one server's catalogue as a fixed sequence of typed lists: create_lists makes them and
 * load_all fills them. The enum, the list_tables array and the order of the make calls must agree
 * position by position. make takes each list's table file from list_tables at the index the list
 * is about to take, and the typed getters read m_lists by enum index. create_lists also wires each
 * list's lookup lists, which must come earlier in the sequence because load_all loads strictly in
 * index order. All tables are read once into a Tdata_module_wiring, and each list takes its
 * dataset from it.
 */
#include "installed_data.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/build_option_set_lists.h"
#include "model/catalogue/data_info_list.h"
#include "model/catalogue/data_module_wiring.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/programmer_lists.h"

namespace {

// The lists in the order they load, with their tables and the labels the log shows.
enum t_list_index : size_t {
    // Values start at 0 and index both m_lists and list_tables. list_count ends up at 38; it sizes
    // the table and is checked after create_lists.
    data_info_index,
    field_names_index,
    file_types_index,
    base_compilers_index,
    flag_categories_index,
    base_compiler_flags_index,
    compilers_index,
    environments_index,
    environment_fields_index,
    manufacturers_index,
    families_index,
    devices_index,
    programmers_index,
    bootloaders_index,
    boards_index,
    board_link_scripts_index,
    board_field_data_index,
    device_field_data_index,
    file_flag_defines_index,
    defined_file_flags_index,
    defined_file_actions_index,
    compiler_post_links_index,
    compiler_output_files_index,
    computer_languages_index,
    computer_language_file_types_index,
    project_templates_index,
    computer_language_initial_files_index,
    initial_files_index,
    environment_programmers_index,
    environment_programmer_flags_index,
    environment_compilers_index,
    environment_link_flags_index,
    defined_hashdefs_index,
    defined_compile_includes_index,
    defined_link_includes_index,
    environment_compiler_file_flag_defines_index,
    source_templates_index,
    computer_language_source_templates_index,
    list_count
};

// One list's cached table file name and the label logged while it loads, both read as Latin-1.
struct t_list_table
{
    const char *file;
    const char *label;
};

// Entry i belongs to enum value i. A new list needs its entry here at the same position as its
// enum value and its make call.
const t_list_table list_tables[list_count] = {
    {"data_info.xml", "data_info"},
    {"fieldname.xml", "field names"},
    {"file_type.xml", "file_types"},
    {"base_compiler.xml", "base_compiler"},
    {"flag_categories.xml", "flag_category"},
    {"base_compiler_flags.xml", "base_compiler_flags"},
    {"compilers.xml", "compilers"},
    {"environment.xml", "environments"},
    {"environment_field.xml", "environment field"},
    {"manufacturer.xml", "manufacturer"},
    {"family.xml", "family"},
    {"device.xml", "device"},
    {"programmers.xml", "programmers"},
    {"bootloader.xml", "bootloader"},
    {"board_summary.xml", "board"},
    {"board_link_script.xml", "board link script"},
    {"board_field_data.xml", "board data"},
    {"device_field_data.xml", "device data"},
    {"file_flag_define.xml", "file flag define"},
    {"defined_file_flag_list.xml", "defined_file_flag_list"},
    {"defined_file_action.xml", "defined_file_action"},
    {"compiler_post_link.xml", "post link"},
    {"compiler_output_files.xml", "output files"},
    {"computer_language.xml", "computer languages"},
    {"computer_language_file_type.xml", "language files"},
    {"project_template.xml", "project_templates"},
    {"computer_language_initial_files.xml", "computer languages, initial files"},
    {"initial_files.xml", "initial files"},
    {"environment_programmers.xml", "environment programmers"},
    {"environment_programmers_flags.xml", "progrmmer flags"},
    {"environment_compiler.xml", "environment compilers"},
    {"defined_link_flags.xml", "environment link flags"},
    {"defined_hashdef.xml", "hash defs"},
    {"defined_compile_include.xml", "compile include"},
    {"defined_link_include.xml", "link include"},
    {"environment_compiler_file_flag_define.xml", "compiler file flag define"},
    {"source_template.xml", "source templates"},
    {"computer_language_source_template.xml", "language - source templates"},
};

} // namespace

t_installed_data::t_installed_data(t_log_callback log_handler)
    : t_base_installed_data(std::move(log_handler))
    , m_children(std::make_unique<t_list_of_nodes>(true, this))
{
    // set_subs makes m_children this node's child nodes.
    set_subs(m_children.get());
}

t_installed_data::~t_installed_data()
{
    // free_lists is called here rather than left to member destruction. Members are destroyed in
    // reverse order of declaration, so m_children would otherwise go before m_lists.
    free_lists();
    m_children.reset();
}

int t_installed_data::image_index() const
{
    return 310;
}

template <class List>
List *t_installed_data::list_at(size_t index) const
{
    // An index past the end, as before create_lists or after free_lists, gives null. The
    // static_cast is unchecked, so List must be the type made at that index.
    return index < m_lists.size() ? static_cast<List *>(m_lists[index].get()) : nullptr;
}

void t_installed_data::create_lists(const QString &cache_dir)
{
    // Calling again first discards the earlier lists and tables.
    free_lists();
    m_cache_dir = cache_dir;
    // make is generic, so each call keeps its concrete unique_ptr type until push_back converts
    // it. The table file is read before the push, while m_lists.size() is still the index the list
    // is about to take.
    const auto make = [this](auto list) {
        // Every list gets this container as its data root and shares one log handler for its
        // errors.
        list->set_data_root(this);
        list->set_on_error(log_handler());
        list->set_source_file(QString::fromLatin1(list_tables[m_lists.size()].file));
        m_lists.push_back(std::move(list));
    };
    // Every list owns its items but the catalogue-wide field values, which boards and devices own.
    make(std::make_unique<t_list_data_info>(true, this));
    make(std::make_unique<t_list_fieldname>(true, this));
    make(std::make_unique<t_list_file_type>(true, this));
    make(std::make_unique<t_list_based_compiler>(true, this));
    make(std::make_unique<t_list_flag_category>(true, this));
    make(std::make_unique<t_list_based_compiler_flag>(true, this));
    make(std::make_unique<t_list_compiler>(true, this));
    make(std::make_unique<t_list_environment>(true, this));
    make(std::make_unique<t_list_environment_field>(true, this));
    make(std::make_unique<t_list_manufacturer>(true, this));
    make(std::make_unique<t_list_family>(true, this));
    make(std::make_unique<t_list_device>(true, this));
    make(std::make_unique<t_list_programmer>(true, this));
    make(std::make_unique<t_list_bootloader>(true, this));
    make(std::make_unique<t_list_board>(true, this));
    make(std::make_unique<t_list_board_link_script>(true, this));
    make(std::make_unique<t_list_board_field_data>(false, this));
    make(std::make_unique<t_list_device_field_data>(false, this));
    make(std::make_unique<t_list_file_flag_define>(true, this));
    make(std::make_unique<t_list_defined_file_flags>(true, this));
    make(std::make_unique<t_list_defined_file_action>(true, this));
    make(std::make_unique<t_list_compiler_post_link>(true, this));
    make(std::make_unique<t_list_compiler_output_file>(true, this));
    make(std::make_unique<t_list_computer_language>(true, this));
    make(std::make_unique<t_list_computer_language_file_type>(true, this));
    make(std::make_unique<t_list_project_template>(true, this));
    make(std::make_unique<t_list_computer_language_initial_file>(true, this));
    make(std::make_unique<t_list_initial_file>(true, this));
    make(std::make_unique<t_list_environmnet_programmer>(true, this));
    make(std::make_unique<t_list_environment_programmer_flags>(true, this));
    make(std::make_unique<t_list_environment_compiler>(true, this));
    make(std::make_unique<t_list_environment_link_flags>(true, this));
    make(std::make_unique<t_list_defined_hashdef>(true, this));
    make(std::make_unique<t_list_defined_compile_include>(true, this));
    make(std::make_unique<t_list_defined_link_include>(true, this));
    make(std::make_unique<t_list_environment_compiler_file_flag_define>(true, this));
    make(std::make_unique<t_list_source_template>(true, this));
    make(std::make_unique<t_list_computer_language_source_template>(true, this));
    // list_tables has exactly list_count entries, so the number of make calls must equal it; the
    // assert checks this only in debug builds.
    Q_ASSERT(m_lists.size() == list_count);

    // Wiring starts only after every list exists, because a getter returns null for an index not
    // yet made. The position of a list in each set_lookups call is the index load_items passes to
    // lookup_list. Boards, for example, read bootloaders at 0, devices at 1 and programmers at 2.
    boards()->set_cache_dir(cache_dir);
    boards()->set_lookups({bootloaders(), devices(), programmers()});
    computer_language_file_types()->set_lookups({computer_languages(), file_types()});
    // Environment fields check architectures at 0 and field names at 1, as
    // t_list_environment_field reads them.
    environment_fields()->set_lookups({environments(), field_names()});
    board_field_data()->set_lookups({boards(), field_names()});
    device_field_data()->set_lookups({devices(), field_names()});
    compilers()->set_lookups({base_compilers()});
    base_compiler_flags()->set_lookups({base_compilers(), flag_categories()});
    flag_categories()->set_lookups({base_compilers()});
    devices()->set_lookups({families()});
    // These four lists share one lookup, the file flag defines.
    for (t_catalogue_list *list : std::initializer_list<t_catalogue_list *>{
             environment_link_flags(), defined_hashdefs(), defined_compile_includes(), defined_link_includes()})
        list->set_lookups({file_flag_defines()});
    defined_file_actions()->set_lookups({file_flag_defines(), file_types()});
    defined_file_flags()->set_lookups({file_flag_defines(), file_types()});
    // Families look up architectures at 0 and manufacturers at 1; both sit earlier, at indices 7
    // and 9, than families at 10.
    families()->set_lookups({environments(), manufacturers()});
    compiler_output_files()->set_lookups({compilers(), environments()});
    compiler_post_links()->set_lookups({compilers(), environments()});
    board_link_scripts()->set_lookups({boards()});
    project_templates()->set_lookups({computer_languages()});
    // Initial files look up the language initial files, which load directly before them.
    initial_files()->set_lookups({computer_language_initial_files()});
    computer_language_initial_files()->set_lookups({computer_languages()});
    environment_compiler_file_flag_defines()->set_lookups({compilers(), environments(), file_flag_defines()});
    environment_compilers()->set_lookups({compilers(), environments()});
    // Environments look up compilers, which sit at index 6, one place before environments, so they
    // are loaded first.
    environments()->set_lookups({compilers()});
    environment_programmers()->set_lookups({environments(), programmers()});
    environment_programmer_flags()->set_lookups({environments()});
    computer_language_source_templates()->set_lookups({computer_languages(), source_templates()});
}

void t_installed_data::load_list(t_catalogue_list *list, const QString &table_file, const QString &label)
{
    // The label is logged before the load, so when a list fails, its label is the last one logged.
    log(QStringLiteral("loading : ") + label);
    // table_file names a table in the module that load_all has just filled, so m_table_module must
    // exist before this runs.
    list->set_dataset(m_table_module->table(table_file));
    list->load_items();
    list->set_data_dir(m_cache_dir);
}

bool t_installed_data::load_all(QString &error)
{
    error.clear();
    // This guards against a call before create_lists, or after free_lists, when m_lists is empty.
    if (m_lists.size() != list_count) {
        error = QStringLiteral("Internal Error: the catalogue's lists were not made");
        return false;
    }
    // Each call makes a new table module, replacing the earlier one. If the tables cannot be read,
    // no list is loaded.
    m_table_module = std::make_unique<Tdata_module_wiring>();
    if (!m_table_module->load_all(error, m_cache_dir))
        return false;
    // load_items reports a bad row by throwing t_error. Its text becomes the returned reason, and
    // the lists after the failing one are not loaded.
    try {
        for (size_t i = 0; i < m_lists.size(); ++i)
            load_list(m_lists[i].get(), QString::fromLatin1(list_tables[i].file), QString::fromLatin1(list_tables[i].label));
    } catch (const t_error &e) {
        error = e.text();
        return false;
    }
    return true;
}

int t_installed_data::get_data_version() const
{
    // data_info is null before create_lists; the version is then 0.
    const t_list_data_info *info = data_info();
    return info ? info->data_counter() : 0;
}

void t_installed_data::free_lists()
{
    // pop_back frees the latest-made list first. Destroying the vector directly would not promise
    // that order.
    while (!m_lists.empty())
        m_lists.pop_back();
    // The tables go after the lists that took their datasets from them.
    m_table_module.reset();
}

// Each getter casts the slot at its enum index and returns null until create_lists has run.
t_list_data_info *t_installed_data::data_info() const { return list_at<t_list_data_info>(data_info_index); }
t_list_fieldname *t_installed_data::field_names() const { return list_at<t_list_fieldname>(field_names_index); }
t_list_file_type *t_installed_data::file_types() const { return list_at<t_list_file_type>(file_types_index); }
t_list_based_compiler *t_installed_data::base_compilers() const { return list_at<t_list_based_compiler>(base_compilers_index); }
t_list_flag_category *t_installed_data::flag_categories() const { return list_at<t_list_flag_category>(flag_categories_index); }
t_list_based_compiler_flag *t_installed_data::base_compiler_flags() const
{
    return list_at<t_list_based_compiler_flag>(base_compiler_flags_index);
}
t_list_compiler *t_installed_data::compilers() const { return list_at<t_list_compiler>(compilers_index); }
t_list_environment *t_installed_data::environments() const { return list_at<t_list_environment>(environments_index); }
t_list_environment_field *t_installed_data::environment_fields() const
{
    return list_at<t_list_environment_field>(environment_fields_index);
}
t_list_manufacturer *t_installed_data::manufacturers() const { return list_at<t_list_manufacturer>(manufacturers_index); }
t_list_family *t_installed_data::families() const { return list_at<t_list_family>(families_index); }
t_list_device *t_installed_data::devices() const { return list_at<t_list_device>(devices_index); }
t_list_programmer *t_installed_data::programmers() const { return list_at<t_list_programmer>(programmers_index); }
t_list_bootloader *t_installed_data::bootloaders() const { return list_at<t_list_bootloader>(bootloaders_index); }
t_list_board *t_installed_data::boards() const { return list_at<t_list_board>(boards_index); }
t_list_board_link_script *t_installed_data::board_link_scripts() const
{
    return list_at<t_list_board_link_script>(board_link_scripts_index);
}
t_list_board_field_data *t_installed_data::board_field_data() const
{
    return list_at<t_list_board_field_data>(board_field_data_index);
}
t_list_device_field_data *t_installed_data::device_field_data() const
{
    return list_at<t_list_device_field_data>(device_field_data_index);
}
t_list_file_flag_define *t_installed_data::file_flag_defines() const
{
    return list_at<t_list_file_flag_define>(file_flag_defines_index);
}
t_list_defined_file_flags *t_installed_data::defined_file_flags() const
{
    return list_at<t_list_defined_file_flags>(defined_file_flags_index);
}
t_list_defined_file_action *t_installed_data::defined_file_actions() const
{
    return list_at<t_list_defined_file_action>(defined_file_actions_index);
}
t_list_compiler_post_link *t_installed_data::compiler_post_links() const
{
    return list_at<t_list_compiler_post_link>(compiler_post_links_index);
}
t_list_compiler_output_file *t_installed_data::compiler_output_files() const
{
    return list_at<t_list_compiler_output_file>(compiler_output_files_index);
}
t_list_computer_language *t_installed_data::computer_languages() const
{
    return list_at<t_list_computer_language>(computer_languages_index);
}
t_list_computer_language_file_type *t_installed_data::computer_language_file_types() const
{
    return list_at<t_list_computer_language_file_type>(computer_language_file_types_index);
}
t_list_project_template *t_installed_data::project_templates() const
{
    return list_at<t_list_project_template>(project_templates_index);
}
t_list_computer_language_initial_file *t_installed_data::computer_language_initial_files() const
{
    return list_at<t_list_computer_language_initial_file>(computer_language_initial_files_index);
}
t_list_initial_file *t_installed_data::initial_files() const { return list_at<t_list_initial_file>(initial_files_index); }
t_list_environmnet_programmer *t_installed_data::environment_programmers() const
{
    return list_at<t_list_environmnet_programmer>(environment_programmers_index);
}
t_list_environment_programmer_flags *t_installed_data::environment_programmer_flags() const
{
    return list_at<t_list_environment_programmer_flags>(environment_programmer_flags_index);
}
t_list_environment_compiler *t_installed_data::environment_compilers() const
{
    return list_at<t_list_environment_compiler>(environment_compilers_index);
}
t_list_environment_link_flags *t_installed_data::environment_link_flags() const
{
    return list_at<t_list_environment_link_flags>(environment_link_flags_index);
}
t_list_defined_hashdef *t_installed_data::defined_hashdefs() const
{
    return list_at<t_list_defined_hashdef>(defined_hashdefs_index);
}
t_list_defined_compile_include *t_installed_data::defined_compile_includes() const
{
    return list_at<t_list_defined_compile_include>(defined_compile_includes_index);
}
t_list_defined_link_include *t_installed_data::defined_link_includes() const
{
    return list_at<t_list_defined_link_include>(defined_link_includes_index);
}
t_list_environment_compiler_file_flag_define *t_installed_data::environment_compiler_file_flag_defines() const
{
    return list_at<t_list_environment_compiler_file_flag_define>(environment_compiler_file_flag_defines_index);
}
t_list_source_template *t_installed_data::source_templates() const
{
    return list_at<t_list_source_template>(source_templates_index);
}
t_list_computer_language_source_template *t_installed_data::computer_language_source_templates() const
{
    return list_at<t_list_computer_language_source_template>(computer_language_source_templates_index);
}
