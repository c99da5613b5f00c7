/*
 * Shows a library's name, source project file, header file, description and system flag, and
 * writes all of them back on save. Every control's change handler marks the frame modified, and
 * load_item clears that mark once it has filled the controls. update_controls decides what may be
 * typed into. The name and the source project file stay read-only even after unlock. The system
 * flag checkbox also needs may_set_system_flag to pass, on top of the frame being editable.
 */
#include "frame_library_edit.h"

#include "frame_generic_edit.h"
#include "ui/common/named_child.h"
#include "ui/common/text_box.h"

#include "model/base_account.h"
#include "model/libraries/library_common_base.h"
#include "model/libraries/library_lists.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int frame_width = 460;
constexpr int frame_height = 330;

} // namespace

Tfr_library_edit::Tfr_library_edit(QWidget *parent)
    : Tfr_listable_edit_base(parent)
{
    setObjectName(QStringLiteral("fr_library_edit"));
    resize(frame_width, frame_height);
    auto *layout = new QVBoxLayout(this);
    auto *details = new QGroupBox(QStringLiteral("Details"), this);
    auto *form = new QFormLayout(details);
    e_name = named(new QLineEdit(details), "e_name");
    form->addRow(QStringLiteral("Name"), e_name);
    e_source_project_filename = named(new QLineEdit(details), "e_source_project_filename");
    form->addRow(QStringLiteral("Source project filename"), e_source_project_filename);
    e_header_filename = named(new QLineEdit(details), "e_header_filename");
    form->addRow(QStringLiteral("Header filename"), e_header_filename);
    m_description = named(new t_text_box(details), "m_description");
    form->addRow(QStringLiteral("Description"), m_description);
    layout->addWidget(details, 1);
    auto *sharing = new QGroupBox(QStringLiteral("Sharing"), this);
    auto *sharing_layout = new QVBoxLayout(sharing);
    cb_is_system = named(new QCheckBox(QStringLiteral("Is a system library"), sharing), "cb_is_system");
    sharing_layout->addWidget(cb_is_system);
    layout->addWidget(sharing);

    // One lambda is shared by all five controls; none of them has extra behaviour on change.
    const auto changed = [this] { mark_modified(); };
    connect(e_name, &QLineEdit::textChanged, this, changed);
    connect(e_source_project_filename, &QLineEdit::textChanged, this, changed);
    connect(e_header_filename, &QLineEdit::textChanged, this, changed);
    connect(m_description, &QPlainTextEdit::textChanged, this, changed);
    connect(cb_is_system, &QCheckBox::toggled, this, changed);
    // Called here so the controls start out read-only before any item is set, since editable() is
    // false at construction.
    update_controls();
}

void Tfr_library_edit::load_item()
{
    // If the item is not a library, the controls keep their previous values, but the modified mark
    // is still cleared.
    if (const auto *library = qobject_cast<const t_library_common_base *>(item())) {
        e_name->setText(library->name());
        e_header_filename->setText(library->header_filename());
        e_source_project_filename->setText(library->root());
        m_description->setPlainText(library->description());
        cb_is_system->setChecked(library->is_system());
    }
    set_modified(false);
}

bool Tfr_library_edit::may_set_system_flag() const
{
    // Each cast yields null on a mismatch, so the result is true only when the list is a client
    // library user list, its account is a root account with the admin flag, and an item is set.
    const auto *own = qobject_cast<const t_list_client_library_user *>(list());
    const auto *account = own ? qobject_cast<const t_base_root_account *>(own->account()) : nullptr;
    return item() && account && account->is_admin();
}

void Tfr_library_edit::update_controls()
{
    // These two ignore editable(), so unlock never opens them.
    set_edit_read_only(e_name, true);
    set_edit_read_only(e_source_project_filename, true);
    set_edit_read_only(e_header_filename, !editable());
    set_edit_read_only(m_description, !editable());
    cb_is_system->setEnabled(editable() && may_set_system_flag());
}

bool Tfr_library_edit::is_valid()
{
    // Only an empty name fails. The header, source file and description are not checked.
    return !e_name->text().isEmpty();
}

void Tfr_library_edit::unlock()
{
    set_editable(true);
    update_controls();
}

void Tfr_library_edit::save_item()
{
    // Every field is written back, the read-only ones included, so the name and root are written
    // back as they were loaded.
    auto *library = qobject_cast<t_library_common_base *>(item());
    if (!library)
        return;
    library->set_name(e_name->text());
    library->set_header_filename(e_header_filename->text());
    library->set_root(e_source_project_filename->text());
    library->set_description(m_description->toPlainText());
    library->set_is_system(cb_is_system->isChecked());
}
