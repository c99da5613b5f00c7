#pragma once

#include <QtGlobal>

class QBoxLayout;
class QDialog;
class QPushButton;
class QString;
class QWidget;

// Names a dialog, gives it its caption and a title bar with only the system menu and the close
// box, applies the window style kind (apply_form_style) and keeps it on its screen when it shows
// (keep_on_screen).
void prepare_dialog_window(QDialog *dialog, const char *name, const QString &caption, int style);

// The text colour of a window or a label, a colour written the Windows way ($800000 is navy).
void set_font_colour(QWidget *widget, quint32 bgr);

// The OK (default) and "Cancel" buttons of a dialog in their own row at the end of the layout,
// laid out by arrange_modal_buttons; OK accepts and Cancel rejects the dialog.
struct t_ok_cancel_row
{
    QPushButton *ok;
    QPushButton *cancel;
};
t_ok_cancel_row add_ok_cancel_row(QDialog &dialog, QBoxLayout &layout);
