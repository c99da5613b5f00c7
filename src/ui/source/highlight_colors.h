#pragma once

#include <QColor>

// The named colours the editor's highlighters take.
namespace highlight_color {

inline const QColor grey(128, 128, 128);
inline const QColor green(0, 128, 0);
inline const QColor navy(0, 0, 128);
inline const QColor red(255, 0, 0);
inline const QColor blue(0, 0, 255);
inline const QColor fuchsia(255, 0, 255);
inline const QColor olive(128, 128, 0);
inline const QColor teal(0, 128, 128);

} // namespace highlight_color
