/*
 * Loads the compiler catalogue tables into linked object lists and lets administrators save
 * compilers and architectures. Each load_items binds table columns to item setters and resolves
 * key columns against other lists fetched by lookup index, so those lists must be loaded first.
 * Flag categories are copied into every base compiler, and options and compilers attach to their
 * base compiler. Post-link tasks and output files end up in their compiler's own lists while their
 * catalogue lists stay empty. The architecture-compiler table links both sides.
 */
#include "architecture_lists.h"

#include "model/catalogue/architectures.h"
#include "protocol/nuvel.h"
#include "protocol/soap_records.h"

namespace {

// The rows of post-link tasks and output files: the compiler, whose key text begins the row's
// key, and the architecture; OUTPUT_TYPE ends the key.
template <class Row>
t_column_binding<Row> per_compiler_columns(const t_list_of_nodes *compilers, const t_list_of_nodes *architectures)
{
    // The row key is the compiler key followed by the OUTPUT_TYPE text: COMPILERS_KEY "c1" and
    // OUTPUT_TYPE "elf" give "c1elf".
    return t_column_binding<Row>()
        .column(
            QStringLiteral("COMPILERS_KEY"),
            [compilers](Row &row, const QString &key) {
                row.set_compiler(static_cast<t_compiler *>(compilers->find_by_key(key)));
                // The key is reset to the compiler key here, and the OUTPUT_TYPE column then
                // appends its text to it.
                row.set_key(key);
            },
            {})
        .reference(QStringLiteral("ENVIRONMENT_KEY"), &Row::environment,
                   found_in<t_environment>(architectures, &Row::set_environment))
        .column(
            QStringLiteral("OUTPUT_TYPE"), [](Row &row, const QString &text) { row.set_key(row.key() + text); }, {});
}

} // namespace

void t_list_based_compiler::load_items()
{
    // Base compilers carry only the named columns keyed by BASE_COMPILER_KEY and link to nothing,
    // so each row is added as it stands.
    load_rows(named_columns<t_based_compiler>(QStringLiteral("BASE_COMPILER_KEY")),
              [this](std::unique_ptr<t_based_compiler> base) { add_item(std::move(base)); });
}

void t_list_flag_category::load_items()
{
    // Lookup 0 is the base compiler list. Its items must already be loaded, since each category is
    // copied into every base compiler present when the row arrives.
    const auto *base_compilers = lookup<t_list_based_compiler>(0);
    load_rows(named_columns<t_flag_category>(QStringLiteral("CATEGORY_KEY")),
              [this, base_compilers](std::unique_ptr<t_flag_category> category) {
                  // add_item returns the stored category, whose key and name the copies then read.
                  const t_flag_category *added = add_item(std::move(category));
                  // Every base compiler keeps a copy of its own, without the description.
                  for (int i = 0; i < base_compilers->count(); ++i) {
                      auto *base = static_cast<t_based_compiler *>(base_compilers->item(i));
                      // Each copy uses its base compiler's log handler and is controlled by that
                      // base's category list. With 3 base compilers, one row gives 1 item here and
                      // 3 copies.
                      auto copy = std::make_unique<t_flag_category>(base->log_handler());
                      copy->set_key(added->key());
                      copy->set_name(added->name());
                      copy->set_control_list(base->categories());
                      base->categories()->add_item(std::move(copy));
                  }
              });
}

void t_list_based_compiler_flag::load_items()
{
    const auto *base_compilers = lookup<t_list_based_compiler>(0);
    const auto *categories = lookup<t_list_flag_category>(1);
    // Shared between the FLAG_CATEGORY_KEY column and the row handler. The column stores the found
    // category and the handler reads it, so it holds the current row's category when the row is
    // added.
    const t_flag_category *category = nullptr; // the current row's
    const auto columns =
        t_column_binding<t_based_compiler_flag>()
            .reference(QStringLiteral("BASE_COMPILER_KEY"), &t_based_compiler_flag::base_compiler,
                       found_in<t_based_compiler>(base_compilers, &t_based_compiler_flag::set_base_compiler))
            .column(QStringLiteral("FLAG_CATEGORY_KEY"),
                    found_in<t_flag_category>(categories,
                                              [&category](t_based_compiler_flag &, t_flag_category *found) { category = found; }),
                    {})
            .text(QStringLiteral("NAME"), &t_based_compiler_flag::name, &t_based_compiler_flag::set_name);
    load_rows(columns, [this, &category](std::unique_ptr<t_based_compiler_flag> option) {
        // The option belongs to its own base compiler's copy of the category.
        auto *copy = static_cast<t_flag_category *>(option->base_compiler()->categories()->find_by_key(category->key()));
        // The copy's option list is given the raw pointer before add_item takes the unique_ptr.
        copy->options()->add_item(option.get());
        add_item(std::move(option));
    });
}

t_list_compiler::t_list_compiler(bool owns_items, t_node_able *owner_node)
    : t_admin_edited_list(owns_items, owner_node)
{
    // The soap class factory makes t_soap_compiler records, which is what send_update casts back
    // to. The key column and table file name the table this list reads.
    set_caption(QStringLiteral("Compilers"));
    set_soap_class([] { return std::make_unique<t_soap_compiler>(); });
    set_key_column(QStringLiteral("COMPILERS_KEY"));
    set_table_file(QStringLiteral("compilers.xml"));
}

void t_list_compiler::load_items()
{
    const auto *base_compilers = lookup<t_list_based_compiler>(0);
    // The key column is key_column(), which the constructor set to COMPILERS_KEY.
    auto columns = named_columns<t_compiler>(key_column());
    columns
        .reference(QStringLiteral("BASE_COMPILER_KEY"), &t_compiler::base_compiler,
                   found_in<t_based_compiler>(base_compilers, &t_compiler::set_base_compiler))
        .text(QStringLiteral("ROOT"), &t_compiler::root, &t_compiler::set_root)
        .text(QStringLiteral("ARCHIVER_EXE"), &t_compiler::archive_exe, &t_compiler::set_archive_exe)
        .text(QStringLiteral("LINKER_EXE"), &t_compiler::linker_exe, &t_compiler::set_linker_exe)
        .text(QStringLiteral("OBJECT_SUFFIX"), &t_compiler::object_suffix, &t_compiler::set_object_suffix)
        .text(QStringLiteral("ELF_EXT"), &t_compiler::elf_ext, &t_compiler::set_elf_ext)
        .text(QStringLiteral("PREPROC_EXE"), &t_compiler::pre_proc_name, &t_compiler::set_pre_proc_name)
        .flag(QStringLiteral("IGNORE_ROOT"), &t_compiler::ignore_root, &t_compiler::set_ignore_root);
    load_rows(columns, [this](std::unique_ptr<t_compiler> compiler) {
        // The base compiler's compiler list gets the raw pointer before the unique_ptr moves into
        // this list.
        compiler->base_compiler()->compilers()->add_item(compiler.get());
        append_item(std::move(compiler));
    });
}

bool t_list_compiler::send_update(INuvel &service, t_soap_session &session, t_soap_named_item &record,
                                  t_soap_record_action action)
{
    // The cast holds because the record comes from this list's soap_class factory, which makes
    // t_soap_compiler.
    return service.exec_update_compiler(session, static_cast<t_soap_compiler &>(record), action);
}

std::unique_ptr<t_list_able> t_list_compiler::make_item() const
{
    // New items report to this list's on_error handler.
    return std::make_unique<t_compiler>(on_error());
}

QString t_list_compiler::missing_link(const t_list_able &item) const
{
    // A compiler without a base compiler yields "base compiler", so save_item shows "Cannot save
    // item, it has no base compiler : " followed by the item's name, and sends nothing.
    return missing_unless(item, &t_compiler::base_compiler, QStringLiteral("base compiler"));
}

t_list_environment::t_list_environment(bool owns_items, t_node_able *owner_node)
    : t_admin_edited_list(owns_items, owner_node)
{
    // Same set-up as compilers, for architectures: t_soap_architecture records keyed by
    // ENVIRONMENT_KEY.
    set_caption(QStringLiteral("architectures"));
    set_soap_class([] { return std::make_unique<t_soap_architecture>(); });
    set_key_column(QStringLiteral("ENVIRONMENT_KEY"));
    set_table_file(QStringLiteral("environment.xml"));
}

void t_list_environment::load_items()
{
    // Lookup 0 is the compiler list, which gives each architecture its default compiler from
    // COMPILERS_KEY.
    const auto *compilers = lookup<t_list_compiler>(0);
    auto columns = named_columns<t_environment>(QStringLiteral("ENVIRONMENT_KEY"));
    columns
        .reference(QStringLiteral("COMPILERS_KEY"), &t_environment::default_compiler,
                   found_in<t_compiler>(compilers, &t_environment::set_default_compiler))
        .text(QStringLiteral("ID"), &t_environment::id, &t_environment::set_id)
        .text(QStringLiteral("ROOT"), &t_environment::root, &t_environment::set_root);
    load_rows(columns, [this](std::unique_ptr<t_environment> architecture) { append_item(std::move(architecture)); });
}

t_list_compiler_post_link::t_list_compiler_post_link(bool owns_items, t_node_able *owner_node)
    : t_catalogue_list(owns_items, owner_node)
{
    set_caption(QStringLiteral("post_link_tasks"));
}

bool t_list_environment::send_update(INuvel &service, t_soap_session &session, t_soap_named_item &record,
                                     t_soap_record_action action)
{
    // The cast holds because this list's soap_class factory makes t_soap_architecture records.
    return service.exec_update_architecture(session, static_cast<t_soap_architecture &>(record), action);
}

std::unique_ptr<t_list_able> t_list_environment::make_item() const
{
    return std::make_unique<t_environment>(on_error());
}

QString t_list_environment::missing_link(const t_list_able &item) const
{
    // An architecture without a default compiler yields "default compiler" and is refused before
    // sending.
    return missing_unless(item, &t_environment::default_compiler, QStringLiteral("default compiler"));
}

void t_list_compiler_post_link::load_items()
{
    // Lookups 0 and 1 are the compiler and architecture lists. per_compiler_columns builds the row
    // key from the compiler key and OUTPUT_TYPE.
    auto columns = per_compiler_columns<t_compiler_post_link>(lookup<t_list_compiler>(0), lookup<t_list_environment>(1));
    columns.text(QStringLiteral("NAME"), &t_compiler_post_link::name, &t_compiler_post_link::set_name)
        .text(QStringLiteral("TASK"), &t_compiler_post_link::task, &t_compiler_post_link::set_task)
        .text(QStringLiteral("FLAGS"), &t_compiler_post_link::flags, &t_compiler_post_link::set_flags);
    // The tasks belong to their compiler; this list stays empty.
    load_rows(columns, [](std::unique_ptr<t_compiler_post_link> task) {
        // The row's compiler, resolved from COMPILERS_KEY, takes the task into its own post-link
        // list.
        task->compiler()->post_link_tasks()->append_item(std::move(task));
    });
}

t_list_compiler_output_file::t_list_compiler_output_file(bool owns_items, t_node_able *owner_node)
    : t_catalogue_list(owns_items, owner_node)
{
    set_caption(QStringLiteral("Compiler Output Filenames"));
}

void t_list_compiler_output_file::load_items()
{
    auto columns =
        per_compiler_columns<t_compiler_output_file>(lookup<t_list_compiler>(0), lookup<t_list_environment>(1));
    // FILENAME is bound to both name and filename.
    columns.text(QStringLiteral("FILENAME"), &t_compiler_output_file::name, &t_compiler_output_file::set_name)
        .choice(QStringLiteral("OUTPUT_TYPE"), &t_compiler_output_file::output_type,
                &t_compiler_output_file::set_output_type,
                {QStringLiteral("program"), QStringLiteral("eeprom"), QStringLiteral("elf")},
                [this](const t_compiler_output_file &file, const QString &text) {
                    // Kept as program memory, as it always was, but no longer unnoticed.
                    report_error(QStringLiteral("Unknown compiler output type : %1 (%2 of compiler %3), read as PROGRAM")
                                     .arg(text, file.name(), file.compiler()->key()));
                    // Any text other than program, eeprom or elf, say "hex", reaches this
                    // fallback. The message names that text, the file and its compiler's key.
                    return int(output_program);
                })
        .text(QStringLiteral("FILENAME"), &t_compiler_output_file::filename, &t_compiler_output_file::set_filename);
    // The files belong to their compiler; this list stays empty.
    load_rows(columns, [](std::unique_ptr<t_compiler_output_file> file) {
        // The row's compiler, resolved from COMPILERS_KEY, takes the file into its own output file
        // list.
        file->compiler()->output_files()->append_item(std::move(file));
    });
}

void t_list_environment_compiler::load_items()
{
    // t_row_links holds resolved links in numbered slots. Slot 0 is the architecture from
    // ENVIRONMENT_KEY (lookup 1), and slot 1 is the compiler from COMPILERS_KEY (lookup 0).
    const auto columns = t_column_binding<t_row_links>()
                             .column(QStringLiteral("ENVIRONMENT_KEY"), found_in_slot(lookup<t_list_environment>(1), 0), {})
                             .column(QStringLiteral("COMPILERS_KEY"), found_in_slot(lookup<t_list_compiler>(0), 1), {});
    // A pair listed twice is linked twice.
    load_rows(columns, [](std::unique_ptr<t_row_links> row) {
        // at<T> reads each slot as the type that its column filled it with.
        auto *architecture = row->at<t_environment>(0);
        auto *compiler = row->at<t_compiler>(1);
        // Links both ways: the architecture gains the compiler, and the compiler's environment
        // list gains the architecture.
        architecture->add_compiler(compiler);
        compiler->environments()->add_item(architecture);
    });
}
