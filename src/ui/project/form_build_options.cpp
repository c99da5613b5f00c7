/*
 * Builds the two modal build options windows on a shared base: a vertical layout that a subclass
 * fills with its content, followed by a close row added last. The target window wraps a
 * Tfr_target_build_options frame and takes that frame's defined-build part. The project window
 * puts a Tfr_defined_build on a tab and wires it to the request. The free functions create a
 * window on the stack, run it modally and drop it when it closes.
 */
#include "form_build_options.h"

#include "frame_build_options.h"
#include "ui/common/dialog_window.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"

#include "model/ui_services.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

Tfrm_build_options_window::Tfrm_build_options_window(const char *name, const QString &caption)
    : QDialog(QApplication::activeWindow())
{
    prepare_dialog_window(this, name, caption, 1);
    set_font_colour(this, 0x800000);
    resize(640, 480);
    // With the dialog as parent, the layout becomes the dialog's own, and subclasses add their
    // content to it.
    m_layout = new QVBoxLayout(this);
}

void Tfrm_build_options_window::add_close_row()
{
    auto *bottom = named(new QFrame(this), "pnl_bottom");
    auto *buttons = new QWidget(bottom);
    auto *close = named(new QPushButton(QStringLiteral("Close"), buttons), "btn_close");
    auto *cancel = named(new QPushButton(QStringLiteral("Cancel"), buttons), "btn_cancel");
    arrange_modal_buttons(close, cancel, buttons);
    cancel->hide();
    // Appended after the content, so add_close_row must come last in each constructor.
    m_layout->addWidget(bottom);
    // Only accept is wired; the hidden Cancel has no connection.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

Tfrm_target_edit::Tfrm_target_edit(const t_build_options_request &request)
    : Tfrm_build_options_window("frm_target_edit", QStringLiteral("Edit Target"))
{
    m_target_options = new Tfr_target_build_options(this);
    // Stretch 1 gives the frame the extra height and leaves the close row at its natural size.
    m_layout->addWidget(m_target_options, 1);
    m_target_options->set_request(request);
    // The frame's own defined-build part, so defined_build() answers for this window too.
    m_defined_build = m_target_options->defined_build();
    add_close_row();
}

Tfrm_project_build_options::Tfrm_project_build_options(const t_build_options_request &request)
    : Tfrm_build_options_window("frm_project_build_options", QStringLiteral("Project Build Options"))
{
    auto *pages = new QTabWidget(this);
    auto *group = named(new QGroupBox(QStringLiteral("Project Build Options"), pages), "gb_project_build_options");
    m_defined_build = new Tfr_defined_build(group);
    (new QVBoxLayout(group))->addWidget(m_defined_build);
    pages->addTab(group, QStringLiteral("Project"));
    m_layout->addWidget(pages, 1);
    m_defined_build->on_changed = request.on_changed;
    m_defined_build->set_file_types(request.language);
    m_defined_build->set_defined_build(request.defined_build);
    add_close_row();
}

void edit_target_dialog(const t_build_options_request &request)
{
    Tfrm_target_edit dialog(request);
    // exec() blocks until the window closes, and its result is not used.
    dialog.exec();
}

void project_build_options_dialog(const t_build_options_request &request)
{
    Tfrm_project_build_options dialog(request);
    dialog.exec();
}
