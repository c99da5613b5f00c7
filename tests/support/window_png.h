#pragma once

#include <QString>

class QWidget;

// Renders a window as it would be painted (offscreen works) into "<name>.png" in the
// "window-pictures" folder of the build, so its looks can be checked by eye. Answers the
// file's path; empty when it could not be written.
QString save_window_png(QWidget &window, const QString &name);
