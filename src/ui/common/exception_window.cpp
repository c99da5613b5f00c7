/*
 * Builds the modal red error window: a top strip with the error picture and a fixed bold white
 * message, then a hidden read-only text box holding the exception text, then a row of buttons.
 * show_exception_dialog makes the window on the stack, runs it modally and lets it go when exec
 * returns.
 */
#include "exception_window.h"

#include "form_style.h"
#include "image_list.h"
#include "modal_buttons.h"
#include "named_child.h"
#include "text_box.h"
#include "window_placement.h"

#include "model/typed_password_masks.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int window_width = 530;
constexpr int window_height = 113;

} // namespace

Tfrm_exception::Tfrm_exception(const QString &what)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("System Error"));
    setFixedSize(window_width, window_height);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::red);
    setPalette(palette);
    // Makes the dialog fill its own background with the red Window colour of its palette.
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnl_top = named(new QFrame(this), "pnl_top");
    auto *top = new QHBoxLayout(pnl_top);
    top->setContentsMargins(10, 8, 10, 8);
    imgError = named(new QLabel(pnl_top), "imgError");
    imgError->setPixmap(window_picture(t_window_picture::error).pixmap(48, 48));
    Label1 = named(new QLabel(tr("Error: Please save your work and restart."), pnl_top), "Label1");
    QFont label_font(QStringLiteral("Verdana"));
    label_font.setStyleHint(QFont::SansSerif);
    label_font.setBold(true);
    Label1->setFont(label_font);
    QPalette label_palette = Label1->palette();
    label_palette.setColor(QPalette::WindowText, Qt::white);
    Label1->setPalette(label_palette);
    top->addWidget(imgError);
    top->addWidget(Label1, 1);
    layout->addWidget(pnl_top, 1);

    m_stack_trace = named(new t_text_box(this), "m_stack_trace");
    // Only the masked form of the text is stored, and the box is hidden, so the text is kept but
    // never shown.
    m_stack_trace->setPlainText(typed_password_masks().masked(what));
    m_stack_trace->setReadOnly(true);
    m_stack_trace->hide();
    layout->addWidget(m_stack_trace);

    pnl_bottom = named(new QFrame(this), "pnl_bottom");
    pnlModal = named(new QFrame(pnl_bottom), "pnlModal");
    btnOk = named(new QPushButton(tr("&OK"), pnlModal), "btnOk");
    btnCancel = named(new QPushButton(tr("Cancel"), pnlModal), "btnCancel");
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK is made and wired to accept but kept hidden; Cancel, which rejects, is the one button the
    // user sees.
    btnOk->hide();
    btnCancel->show();
    arrange_modal_buttons(btnOk, btnCancel, pnlModal);
    layout->addWidget(pnl_bottom);

    centre_on_screen(this);
}

void show_exception_dialog(const QString &what)
{
    // Modal on the stack: exec blocks until the window closes, and the window is destroyed as the
    // function returns.
    Tfrm_exception window(what);
    window.exec();
}
