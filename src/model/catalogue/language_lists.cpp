/*
 * Loads each catalogue table into its list by binding column names to item getters and setters,
 * then handing each finished row to a callback. Item tables keep their rows, and some also
 * register each row with a related item. Link tables fill the two slots of a t_row_links from
 * their lookup lists and only attach the found items to each other. Keys are resolved against the
 * lookup lists while rows are read, so those lists must be loaded first.
 */
#include "language_lists.h"

#include "model/catalogue/languages.h"

void t_list_file_type::load_items()
{
    // EXTENSIONS goes through set_extensions, so the parsed extension list is rebuilt along with
    // the text.
    auto columns = named_columns<t_file_type>(QStringLiteral("FILE_TYPE_KEY"));
    columns.text(QStringLiteral("EXTENSIONS"), &t_file_type::extensions, &t_file_type::set_extensions);
    load_rows(columns, [this](std::unique_ptr<t_file_type> type) { add_item(std::move(type)); });
}

bool t_list_file_type::has_file_type_for(const QString &file_name) const
{
    // Linear scan that stops at the first match, so an empty list gives false; for example
    // "main.CPP" matches a type whose extensions are ".c;.cpp".
    for (int i = 0; i < count(); ++i) {
        if (static_cast<const t_file_type *>(item(i))->has_extension(file_name))
            return true;
    }
    return false;
}

t_list_computer_language::t_list_computer_language(bool owns_items, t_node_able *owner_node)
    : t_catalogue_list(owns_items, owner_node)
{
    set_caption(QStringLiteral("Target Software"));
}

void t_list_computer_language::load_items()
{
    auto columns = named_columns<t_computer_language>(QStringLiteral("COMPUTER_LANGUAGE_KEY"));
    // The flags write straight into the language's public bool members, which have no setters.
    columns.flag(QStringLiteral("CONFIG_COMPILER"), &t_computer_language::config_compiler)
        .flag(QStringLiteral("CONFIG_WIRING"), &t_computer_language::config_wiring)
        .flag(QStringLiteral("MAKE_DLL"), &t_computer_language::make_dll)
        .flag(QStringLiteral("MAKE_EXE"), &t_computer_language::make_exe);
    load_rows(columns, [this](std::unique_ptr<t_computer_language> language) { append_item(std::move(language)); });
}

void t_list_computer_language_file_type::load_items()
{
    // Slot 0 takes the language found in lookup 0 and slot 1 the file type found in lookup 1;
    // neither is stored on a list item.
    const auto columns = t_column_binding<t_row_links>()
                             .column(QStringLiteral("COMPUTER_LANGUAGE_KEY"), found_in_slot(lookup_list(0), 0), {})
                             .column(QStringLiteral("FILE_TYPE_KEY"), found_in_slot(lookup_list(1), 1), {});
    load_rows(columns, [](std::unique_ptr<t_row_links> row) {
        // The language's file_types list is made non-owning, so the file type is only referred to
        // there; the t_row_links itself is destroyed when the callback returns.
        row->at<t_computer_language>(0)->file_types()->add_item(row->at<t_file_type>(1));
    });
}

t_list_project_template::t_list_project_template(bool owns_items, t_node_able *owner_node)
    : t_catalogue_list(owns_items, owner_node)
{
    set_preview_class(QStringLiteral("Tfr_project_template_item"));
}

void t_list_project_template::load_items()
{
    // The language key is only checked against lookup 0, and nothing is stored from it.
    auto columns = t_column_binding<t_project_template>().check(QStringLiteral("COMPUTER_LANGUAGE_KEY"),
                                                                must_name_one_of(lookup_list(0)));
    columns.text(QStringLiteral("NAME"), &t_project_template::name, &t_project_template::set_name)
        .text(QStringLiteral("project_template_key"), &t_project_template::key, &t_project_template::set_key)
        .text(QStringLiteral("DESCRIPTION"), &t_project_template::description, &t_project_template::set_description);
    load_rows(columns, [this](std::unique_ptr<t_project_template> project) { add_item(std::move(project)); });
}

t_list_computer_language_initial_file::t_list_computer_language_initial_file(bool owns_items, t_node_able *owner_node)
    : t_catalogue_list(owns_items, owner_node)
{
    set_caption(QStringLiteral("project_templates"));
}

void t_list_computer_language_initial_file::load_items()
{
    // The found language is stored through set_language, which the row callback below relies on.
    auto columns = t_column_binding<t_computer_language_initial_file>().reference(
        QStringLiteral("COMPUTER_LANGUAGE_KEY"), &t_computer_language_initial_file::language,
        found_in<t_computer_language>(lookup_list(0), &t_computer_language_initial_file::set_language));
    columns.text(QStringLiteral("NAME"), &t_computer_language_initial_file::name, &t_computer_language_initial_file::set_name)
        .text(QStringLiteral("COMPUTER_LANGUAGE_INITIAL_FILES_KEY"), &t_computer_language_initial_file::key,
              &t_computer_language_initial_file::set_key)
        .flag(QStringLiteral("MAKE_EXE"), &t_computer_language_initial_file::make_exe);
    load_rows(columns, [this](std::unique_ptr<t_computer_language_initial_file> set) {
        // The raw pointer must be taken before std::move hands ownership to this list. Otherwise
        // the language's non-owning set list would get null.
        set->language()->initial_file_sets()->append_item(set.get());
        append_item(std::move(set));
    });
}

void t_list_initial_file::load_items()
{
    // Captured by reference in both lambdas, the set column's lookup records the found set, and
    // the row callback of the same row then reads it.
    t_computer_language_initial_file *set = nullptr; // the current row's
    const auto columns =
        t_column_binding<t_initial_file>()
            .text(QStringLiteral("INITIAL_FILES_KEY"), &t_initial_file::key, &t_initial_file::set_key)
            .text(QStringLiteral("FILENAME"), &t_initial_file::name, &t_initial_file::set_name)
            .text(QStringLiteral("TEXT_STRING"), &t_initial_file::text)
            .column(QStringLiteral("COMPUTER_LANGUAGE_INITIAL_FILES_KEY"),
                    found_in<t_computer_language_initial_file>(
                        lookup_list(0), [&set](t_initial_file &, t_computer_language_initial_file *found) { set = found; }),
                    {});
    load_rows(columns, [this, &set](std::unique_ptr<t_initial_file> file) {
        // As with the sets, the language's list gets the raw pointer before this list takes
        // ownership.
        set->files()->append_item(file.get());
        append_item(std::move(file));
    });
}

void t_list_source_template::load_items()
{
    auto columns = named_columns<t_source_template>(QStringLiteral("SOURCE_TEMPLATE_KEY"));
    columns.text(QStringLiteral("EXTENTIONS"), &t_source_template::extentions, &t_source_template::set_extentions)
        .text(QStringLiteral("TEXT_STRING"), &t_source_template::text);
    load_rows(columns, [this](std::unique_ptr<t_source_template> source) { append_item(std::move(source)); });
}

void t_list_computer_language_source_template::load_items()
{
    // Same shape as the file-type links: slot 0 from lookup 0 (languages), slot 1 from lookup 1
    // (source templates).
    const auto columns = t_column_binding<t_row_links>()
                             .column(QStringLiteral("COMPUTER_LANGAUGE_KEY"), found_in_slot(lookup_list(0), 0), {})
                             .column(QStringLiteral("SOURCE_TEMPLATE_KEY"), found_in_slot(lookup_list(1), 1), {});
    load_rows(columns, [](std::unique_ptr<t_row_links> row) {
        // The source_templates list is non-owning, so the template stays owned by its own list.
        row->at<t_computer_language>(0)->source_templates()->append_item(row->at<t_source_template>(1));
    });
}
