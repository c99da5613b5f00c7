/*
 * Edits a compiler's root folder, archiver, linker, object file suffix and ELF extension on a
 * "Detail" form tab built by the generic editor. load_item copies the compiler's values in and
 * then resets the modified state. save_item writes them back after the generic save.
 * update_controls makes all five edits read-only whenever the frame is not editable.
 */
#include "frame_compiler_edit.h"

#include "ui/common/named_child.h"

#include "model/catalogue/architectures.h"

#include <QFormLayout>
#include <QLineEdit>

namespace {

constexpr int frame_width = 480;
constexpr int frame_height = 320;

} // namespace

Tfr_compiler_edit::Tfr_compiler_edit(QWidget *parent)
    : Tfr_generic_edit(parent)
{
    setObjectName(QStringLiteral("fr_compiler_edit"));
    resize(frame_width, frame_height);
    QFormLayout *form = add_form_tab(QStringLiteral("Detail"), "tab_detail");
    // Every edit's textChanged reaches name_changed, including the setText calls in load_item.
    // That is why load_item calls set_modified(false) only after all of them.
    const auto add_edit = [&](const char *caption, const char *name) {
        auto *edit = named(new QLineEdit, name);
        form->addRow(QString::fromLatin1(caption), edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { name_changed(); });
        return edit;
    };
    e_root = add_edit("Root folder", "e_root");
    e_archiver = add_edit("Archiver", "e_archiver");
    e_linker = add_edit("Linker", "e_linker");
    e_object_file_suffix = add_edit("Object file suffix", "e_object_file_suffix");
    e_elf_ext = add_edit("ELF file extension", "e_elf_ext");
}

void Tfr_compiler_edit::load_item()
{
    Tfr_generic_edit::load_item();
    // An item that is not a t_compiler leaves the five edits holding their previous text.
    if (const auto *compiler = qobject_cast<const t_compiler *>(item())) {
        e_root->setText(compiler->root());
        e_archiver->setText(compiler->archive_exe());
        e_linker->setText(compiler->linker_exe());
        e_object_file_suffix->setText(compiler->object_suffix());
        e_elf_ext->setText(compiler->elf_ext());
    }
    set_modified(false);
}

void Tfr_compiler_edit::update_controls()
{
    Tfr_generic_edit::update_controls();
    for (QLineEdit *edit : {e_root, e_archiver, e_linker, e_object_file_suffix, e_elf_ext})
        set_edit_read_only(edit, !editable());
}

void Tfr_compiler_edit::save_item()
{
    Tfr_generic_edit::save_item();
    // For an item that is not a t_compiler only the generic save runs and none of the five values
    // is written.
    if (auto *compiler = qobject_cast<t_compiler *>(item())) {
        compiler->set_root(e_root->text());
        compiler->set_archive_exe(e_archiver->text());
        compiler->set_linker_exe(e_linker->text());
        compiler->set_object_suffix(e_object_file_suffix->text());
        compiler->set_elf_ext(e_elf_ext->text());
    }
}
