/*
 * Two editors, one for a server folder and one for a server document, built on the same layout: a
 * name edit with its naming rules below it and a path field. load_item fills the name and the
 * location and clears the modified state, and unlock turns on name editing. save_item only hands
 * the new name to the item through set_new_name. The folder editor paints a non-identifier name
 * red; the document editor asks the document's folder whether the name is free.
 */
#include "frame_directory_edit.h"

#include "frame_generic_edit.h"
#include "ui/common/named_child.h"

#include "server/directory_class.h"
#include "server/document_class.h"
#include "tables/quorbix_error.h"
#include "tables/utility_routines.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int frame_width = 440;
constexpr int frame_height = 230;

// The two groups both frames show: the name with its rules, and the path.
void build_groups(QWidget *frame, const QString &name_caption, const QStringList &rules, QLineEdit *&e_name,
                  QLineEdit *&e_path)
{
    // e_name and e_path are reference parameters, so the calling frame's members receive the new
    // edits. Both edits start read-only until update_controls or unlock changes the name edit.
    auto *layout = new QVBoxLayout(frame);
    auto *name_group = new QGroupBox(name_caption, frame);
    auto *name_layout = new QVBoxLayout(name_group);
    e_name = named(new QLineEdit(name_group), "e_name");
    set_edit_read_only(e_name, true);
    name_layout->addWidget(e_name);
    for (const QString &rule : rules)
        name_layout->addWidget(new QLabel(rule, name_group));
    layout->addWidget(name_group);
    auto *details = new QGroupBox(QStringLiteral("Details"), frame);
    auto *details_form = new QFormLayout(details);
    e_path = named(new QLineEdit(details), "e_path");
    set_edit_read_only(e_path, true);
    details_form->addRow(QStringLiteral("Path"), e_path);
    layout->addWidget(details);
    // The stretch keeps both groups at the top when the frame is taller than they need.
    layout->addStretch();
}

// A folder's location; a folder whose chain of folders above it is broken shows the error.
QString location_of(const t_directory *folder)
{
    // No folder gives an empty path.
    if (!folder)
        return {};
    // If location() throws t_error, the error is logged on the folder and its text fills the path
    // field, so loading still completes.
    try {
        return folder->location();
    } catch (const t_error &error) {
        folder->log(error.text());
        return error.text();
    }
}

} // namespace

Tfr_directory_edit::Tfr_directory_edit(QWidget *parent)
    : Tfr_listable_edit_base(parent)
{
    setObjectName(QStringLiteral("fr_directory_edit"));
    resize(frame_width, frame_height);
    build_groups(this, QStringLiteral("Folder Name"),
                 {QStringLiteral("Name must begin with letter, can contain numbers and underscore."),
                  QStringLiteral("(all folders are lowercase)")},
                 e_name, e_path);
    force_lower_case(e_name);
    connect(e_name, &QLineEdit::textChanged, this, &Tfr_directory_edit::name_changed);
}

void Tfr_directory_edit::load_item()
{
    e_name->setText(item() ? item()->name() : QString());
    e_path->setText(location_of(qobject_cast<const t_directory *>(item())));
    set_modified(false);
}

void Tfr_directory_edit::name_changed()
{
    // Runs for every text change, including load_item's setText, which is why load_item clears the
    // modified state afterwards.
    mark_modified();
    QPalette palette = e_name->palette();
    // Empty text is left unpainted; only non-empty text failing is_identifier turns red. Otherwise
    // the default palette's base colour is put back.
    const bool wrong = !e_name->text().isEmpty() && !is_identifier(e_name->text());
    palette.setColor(QPalette::Base, wrong ? QColor(Qt::red) : QPalette().color(QPalette::Base));
    e_name->setPalette(palette);
}

void Tfr_directory_edit::update_controls()
{
    set_edit_read_only(e_name, !editable());
}

bool Tfr_directory_edit::is_valid()
{
    // Validity checks the identifier rule alone, whatever the red paint shows.
    return is_identifier(e_name->text());
}

void Tfr_directory_edit::unlock()
{
    // set_editable must come first, because update_controls reads editable().
    set_editable(true);
    update_controls();
}

void Tfr_directory_edit::save_item()
{
    if (item())
        item()->set_new_name(e_name->text());
}

Tfr_document_edit::Tfr_document_edit(QWidget *parent)
    : Tfr_listable_edit_base(parent)
{
    setObjectName(QStringLiteral("fr_document_edit"));
    resize(frame_width, frame_height);
    build_groups(this, QStringLiteral("Document Name"),
                 {QStringLiteral("Name must begin with letter, can contain numbers and underscore."),
                  QStringLiteral("Name must be lowercase, extension can be upper or lowercase.")},
                 e_name, e_path);
    // Unlike the folder editor, a document name change only marks the frame modified, with no
    // colour check.
    connect(e_name, &QLineEdit::textChanged, this, [this] { mark_modified(); });
}

void Tfr_document_edit::load_item()
{
    const auto *document = qobject_cast<const t_document *>(item());
    e_name->setText(item() ? item()->name() : QString());
    // The path shown is the location of the document's folder.
    e_path->setText(document ? location_of(document->get_directory()) : QString());
    set_modified(false);
}

void Tfr_document_edit::update_controls()
{
    set_edit_read_only(e_name, !editable());
}

bool Tfr_document_edit::is_valid()
{
    const auto *document = qobject_cast<const t_document *>(item());
    const t_directory *folder = document ? document->get_directory() : nullptr;
    // A non-document item, or a document without a folder, is never valid.
    return folder && folder->name_is_free(e_name->text());
}

void Tfr_document_edit::unlock()
{
    set_editable(true);
    update_controls();
}

void Tfr_document_edit::save_item()
{
    if (item())
        item()->set_new_name(e_name->text());
}
