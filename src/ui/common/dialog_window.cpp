/*
 * Shared set-up for the application's dialogs: object name, caption, window flags, form style and
 * on-screen placement; a text colour given as a blue-green-red number; and a standard OK and
 * Cancel row wired to accept and reject.
 */
#include "dialog_window.h"

#include "form_style.h"
#include "modal_buttons.h"
#include "named_child.h"
#include "window_placement.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QPushButton>

void prepare_dialog_window(QDialog *dialog, const char *name, const QString &caption, int style)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->setWindowTitle(caption);
    // CustomizeWindowHint with only the title, system menu and close hints leaves out the minimize
    // and maximize buttons.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    apply_form_style(dialog, style);
    keep_on_screen(dialog);
}

void set_font_colour(QWidget *widget, quint32 bgr)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color_from_bgr(bgr));
    widget->setPalette(palette);
}

t_ok_cancel_row add_ok_cancel_row(QDialog &dialog, QBoxLayout &layout)
{
    auto *bottom = named(new QFrame(&dialog), "pnl_bottom");
    auto *buttons = new QWidget(bottom);
    t_ok_cancel_row row{named(new QPushButton(QStringLiteral("OK"), buttons), "btn_ok"),
                        named(new QPushButton(QStringLiteral("Cancel"), buttons), "btn_cancel")};
    // OK is the default button, so Enter accepts the dialog.
    row.ok->setDefault(true);
    arrange_modal_buttons(row.ok, row.cancel, buttons);
    layout.addWidget(bottom);
    QObject::connect(row.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(row.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return row;
}
