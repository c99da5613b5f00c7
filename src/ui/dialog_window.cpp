/*
 * Names a dialog, sets its caption, title-bar buttons and style kind, and sets a widget's text
 * colour from a Windows-order colour through its palette.
 */
#include "dialog_window.h"

#include "form_style.h"

#include <QDialog>

void prepare_dialog_window(QDialog *dialog, const char *name, const QString &caption, int style)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    apply_form_style(dialog, style);
}

void set_font_colour(QWidget *widget, quint32 bgr)
{
    QPalette palette = widget->palette();
    // Only WindowText changes; the widget's other palette colours stay.
    palette.setColor(QPalette::WindowText, color_from_bgr(bgr));
    widget->setPalette(palette);
}
