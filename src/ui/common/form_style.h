#pragma once

#include <QColor>

class QWidget;

// The window colour styles every form and panel of the IDE takes:
//   0 white / black, 1 money green / navy, 2 white / blue, 3 white / black.
// Any other kind keeps the colours. Every kind sets the font "Verdana" of size 8.
void apply_form_style(QWidget *control, int kind);

// A 24-bit colour written the Windows way, blue in the high byte: $800000 is navy.
QColor color_from_bgr(quint32 bgr);
