#pragma once

#include <QtGlobal>

class QDialog;
class QString;
class QWidget;

// Names a dialog, gives it its caption and a title bar with only the system menu and the close
// box, and applies the window style kind (apply_form_style).
void prepare_dialog_window(QDialog *dialog, const char *name, const QString &caption, int style);

// The text colour of a window or a label, a colour written the Windows way ($800000 is navy).
void set_font_colour(QWidget *widget, quint32 bgr);
