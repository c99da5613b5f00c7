/*
 * Loads the tables of build option sets. Each load_items describes its columns with
 * t_column_binding, resolving key columns in the lookup lists through found_in, and load_rows
 * passes every finished row to a callback that links it into its set or architecture. The lookup
 * indexes follow the order the header gives for each list: sets then file types, or compilers,
 * architectures, then sets.
 */
#include "build_option_set_lists.h"

#include "model/catalogue/build_option_sets.h"

namespace {

// The rows of compile options and actions: the set and the file type.
template <class Row>
t_column_binding<Row> per_file_type_columns(const t_list_of_nodes *sets, const t_list_of_nodes *file_types)
{
    // Both per-file-type tables resolve FILE_FLAG_DEFINE_KEY in the sets and FILE_TYPE_KEY in the
    // file types.
    return t_column_binding<Row>()
        .reference(QStringLiteral("FILE_FLAG_DEFINE_KEY"), &Row::define, found_in<t_file_flag_define>(sets, &Row::set_define))
        .reference(QStringLiteral("FILE_TYPE_KEY"), &Row::file_type, found_in<t_file_type>(file_types, &Row::set_file_type));
}

} // namespace

void t_list_file_flag_define::load_items()
{
    // Sets are standalone rows keyed by FILE_FLAG_DEFINE_KEY; they need no lookups.
    load_rows(named_columns<t_file_flag_define>(QStringLiteral("FILE_FLAG_DEFINE_KEY"), false),
              [this](std::unique_ptr<t_file_flag_define> set) { append_item(std::move(set)); });
}

void t_list_defined_file_flags::load_items()
{
    auto columns = per_file_type_columns<t_defined_file_flags>(lookup_list(0), lookup_list(1));
    columns.text(QStringLiteral("OPTIONS"), &t_defined_file_flags::name, &t_defined_file_flags::set_name);
    load_rows(columns, [this](std::unique_ptr<t_defined_file_flags> options) {
        // The set's list gets the raw pointer before ownership moves into this list; after
        // std::move, options.get() would be null, so this order must stay.
        options->define()->file_flags()->add_item(options.get());
        add_item(std::move(options));
    });
}

void t_list_defined_file_action::load_items()
{
    auto columns = per_file_type_columns<t_defined_file_action>(lookup_list(0), lookup_list(1));
    // FILE_TYPE_KEY is bound twice: once as the file-type reference, once as the action's own key
    // text, so the action's key equals its file type's key.
    columns.text(QStringLiteral("COMPILE_EXE"), &t_defined_file_action::name, &t_defined_file_action::set_name)
        .text(QStringLiteral("FILE_TYPE_KEY"), &t_defined_file_action::key, &t_defined_file_action::set_key);
    load_rows(columns, [this](std::unique_ptr<t_defined_file_action> action) {
        action->define()->file_actions()->add_item(action.get());
        add_item(std::move(action));
    });
}

void t_list_set_options::load_items()
{
    // A throwaway row: only the set it names and the option text are read, then it is dropped.
    struct t_option_row
    {
        t_file_flag_define *set = nullptr;
        QString name;
    };
    const auto columns =
        t_column_binding<t_option_row>()
            .reference(QStringLiteral("FILE_FLAG_DEFINE_KEY"), &t_option_row::set,
                       found_in<t_file_flag_define>(lookup_list(0),
                                                    [](t_option_row &row, t_file_flag_define *found) { row.set = found; }))
            .text(QStringLiteral("NAME"), &t_option_row::name);
    load_rows(columns, [this](std::unique_ptr<t_option_row> row) {
        auto option = std::make_unique<t_node_able>(row->set->log_handler());
        option->set_name(row->name);
        // options_of picks which of the set's four lists the plain node joins; this list itself
        // receives nothing.
        options_of(*row->set)->add_item(std::move(option));
    });
}

t_list_of_nodes *t_list_environment_link_flags::options_of(const t_file_flag_define &set) const
{
    return set.linker_flags();
}

t_list_of_nodes *t_list_defined_hashdef::options_of(const t_file_flag_define &set) const
{
    return set.hash_defines();
}

t_list_of_nodes *t_list_defined_compile_include::options_of(const t_file_flag_define &set) const
{
    return set.compiler_includes();
}

t_list_of_nodes *t_list_defined_link_include::options_of(const t_file_flag_define &set) const
{
    return set.link_includes();
}

void t_list_environment_compiler_file_flag_define::load_items()
{
    auto columns =
        t_column_binding<t_environment_compiler_file_flag_define>()
            .reference(QStringLiteral("FILE_FLAG_DEFINE_KEY"), &t_environment_compiler_file_flag_define::define,
                       found_in<t_file_flag_define>(lookup_list(2), &t_environment_compiler_file_flag_define::set_define))
            .reference(QStringLiteral("COMPILERS_KEY"), &t_environment_compiler_file_flag_define::compiler,
                       found_in<t_compiler>(lookup_list(0), &t_environment_compiler_file_flag_define::set_compiler));
    // The ENVIRONMENT_KEY column stores its lookup result in this local rather than in the row,
    // and the callback reads it, so the column must be resolved for each row before that row's
    // callback runs.
    t_environment *architecture = nullptr; // the current row's
    columns.column(QStringLiteral("ENVIRONMENT_KEY"),
                   found_in<t_environment>(lookup_list(1), [&architecture](t_environment_compiler_file_flag_define &,
                                                                           t_environment *found) { architecture = found; }),
                   {});
    load_rows(columns, [this, &architecture](std::unique_ptr<t_environment_compiler_file_flag_define> link) {
        link->set_control_list(nullptr);
        // The architecture's list gets the raw pointer before this list takes ownership, for the
        // same reason as above.
        architecture->compiler_flag_defines()->append_item(link.get());
        append_item(std::move(link));
    });
}
