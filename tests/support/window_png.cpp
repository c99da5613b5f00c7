/*
 * Saves a grab of a widget as a PNG in a folder set by the build, so it can be checked by eye.
 */
#include "window_png.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString save_window_png(QWidget &window, const QString &name)
{
    const QString folder = QStringLiteral(QUORBIX_WINDOW_PICTURES_DIR);
    if (!QDir().mkpath(folder))
        return {};
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return window.grab().save(path) ? path : QString();
}
