/*
 * Builds the small modal dialogs that edit one line of text for a project option: a path, a
 * compiler option for one file type, or a linker option. Each dialog subclass makes its matching
 * Tfr_option_line frame, which is a label over a line edit, and passes it to set_frame. set_frame
 * stacks the frame above the OK and Cancel row. execute copies the caller's text into the frame's
 * edit, runs the dialog modally and copies the edit back only on OK. The free edit_*_dialog
 * functions build a new dialog for each call, so no state carries over from one use to the next.
 */
#include "form_option_edit.h"

#include "ui/common/dialog_window.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Board fields a path may name; offered in the path dialog.
const char *const path_placeholders[] = {
    "$(ENVIRONMENT_ID)", "$(COMPILER_PATH)", "$(_BOARD_board)", "$(_BOARD_board_define)", "$(_BOARD_build_board)",
    "$(_BOARD_build_core)", "$(_BOARD_build_density)", "$(_BOARD_build_error_led_pin)",
    "$(_BOARD_build_error_led_port)", "$(_BOARD_build_extra_flags)", "$(_BOARD_build_family)",
    "$(_BOARD_build_f_cpu)", "$(_BOARD_build_ldscript)", "$(_BOARD_build_linker)", "$(_BOARD_build_mcu)",
    "$(_BOARD_build_pid)", "$(_BOARD_build_usb_product)", "$(_BOARD_build_using)", "$(_BOARD_build_variant)",
    "$(_BOARD_build_variant_system_lib)", "$(_BOARD_build_vect)", "$(_BOARD_build_vid)"};

} // namespace

// Zero margins keep the frame flush inside the dialog layout that set_frame puts it in. The label
// sits above the edit in one vertical layout, and subclasses append their own widgets to that
// layout through layout().
Tfr_option_line::Tfr_option_line(QWidget *parent, const char *name, const QString &label)
    : QWidget(parent)
{
    setObjectName(QString::fromUtf8(name));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, this));
    e_text = named(new QLineEdit(this), "e_text");
    e_text->setMinimumWidth(320);
    layout->addWidget(e_text);
}

Tfr_path_modifier::Tfr_path_modifier(QWidget *parent)
    : Tfr_option_line(parent, "fr_path_modifier", QStringLiteral("Path"))
{
    // layout() is the vertical layout made by the base constructor, so this hint and the combo box
    // land below the line edit.
    layout()->addWidget(new QLabel(QStringLiteral("Inject variable field into path"), this));
    auto *fields = named(new QComboBox(this), "cb_fields");
    // The combo gets one entry per placeholder, in the array's order.
    for (const char *field : path_placeholders)
        fields->addItem(QString::fromUtf8(field));
    layout()->addWidget(fields);
}

Tfr_soap_defined_file_flag_edit::Tfr_soap_defined_file_flag_edit(QWidget *parent)
    : Tfr_option_line(parent, "fr_soap_defined_file_flag_edit", QStringLiteral("Option"))
{
}

Tfr_link_flag_edit::Tfr_link_flag_edit(QWidget *parent)
    : Tfr_option_line(parent, "fr_link_flag_edit", QStringLiteral("Option"))
{
}

Tfrm_option_edit::Tfrm_option_edit(const char *name, const QString &caption, int style)
    : QDialog(QApplication::activeWindow())
{
    prepare_dialog_window(this, name, caption, style);
}

void Tfrm_option_edit::set_frame(Tfr_option_line *frame)
{
    m_frame = frame;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    add_ok_cancel_row(*this, *layout);
}

// The text goes in unchanged and is replaced only on Accepted; Cancel, or any other result, leaves
// the caller's string untouched. set_frame must already have run, because m_frame is dereferenced
// here.
bool Tfrm_option_edit::execute(QString &text)
{
    m_frame->edit()->setText(text);
    if (exec() != QDialog::Accepted)
        return false;
    text = m_frame->edit()->text();
    return true;
}

Tfrm_path_modifier::Tfrm_path_modifier()
    : Tfrm_option_edit("frm_path_modifier", QStringLiteral("Path Modifier"), 2)
{
    set_frame(new Tfr_path_modifier(this));
}

Tfrm_soap_defined_file_flag_edit::Tfrm_soap_defined_file_flag_edit()
    : Tfrm_option_edit("frm_soap_defined_file_flag_edit", QStringLiteral("File Option Edit"), 1)
{
    set_frame(new Tfr_soap_defined_file_flag_edit(this));
}

Tfrm_link_flag_edit::Tfrm_link_flag_edit()
    : Tfrm_option_edit("frm_link_flag_edit", QStringLiteral("Linker Option Edit"), 1)
{
    // The hint is cleared before the frame is laid out, so this dialog has no title-bar close box
    // and the OK and Cancel row remains.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    set_frame(new Tfr_link_flag_edit(this));
}

namespace {

template <class Dialog>
bool execute_once(QString &text)
{
    // The dialog lives only for this call, so each use starts from a newly built frame.
    Dialog dialog;
    return dialog.execute(text);
}

} // namespace

bool edit_path_dialog(QString &text)
{
    return execute_once<Tfrm_path_modifier>(text);
}

bool edit_file_flag_dialog(QString &text)
{
    return execute_once<Tfrm_soap_defined_file_flag_edit>(text);
}

bool edit_link_flag_dialog(QString &text)
{
    return execute_once<Tfrm_link_flag_edit>(text);
}
