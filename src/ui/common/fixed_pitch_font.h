#pragma once

#include <QFont>

// The font of the family when the machine has it; otherwise the system's fixed-pitch face, or
// where that is drawn with glyphs of more than one width the first face drawn with one, so
// that text laid out in columns (compiler messages with their caret lines) still lines up.
QFont fixed_pitch_font(const QString &family);
