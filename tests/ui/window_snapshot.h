#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Writes what the window shows as a PNG into the build folder's "snapshots" folder, for a
// person to look at. Answers the file's path (empty when it could not be written).
inline QString save_snapshot(QWidget &window, const QString &name)
{
    const QString folder = QStringLiteral(QUORBIX_SNAPSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return window.grab().save(path) ? path : QString();
}
