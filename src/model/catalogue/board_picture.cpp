/*
 * Turns a board's IMAGE_FILE into a file in the cache's "images" folder and loads it.
 * file_name_part keeps only the text after the last "\" or "/", board_picture_path joins that name
 * to the folder, and load_board_picture checks the file's existence, byte size and header
 * dimensions before it decodes. An empty name succeeds with a null picture; every refusal returns
 * false with a message in `error`.
 */
#include "board_picture.h"

#include "tables/utility_routines.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace {

constexpr qint64 max_picture_bytes = 8 * 1024 * 1024;
constexpr int max_picture_side = 4096;

QString file_name_part(const QString &path)
{
    // lastIndexOf gives -1 when a separator is absent, so "b1.png" keeps cut -1 and mid(0) returns
    // it whole; "C:\pics\b1.png" gives "b1.png"; "pics/" gives an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

} // namespace

QString board_picture_path(const QString &cache_dir, const QString &image_file)
{
    const QString name = file_name_part(image_file);
    // "." and ".." are refused so that the path can never name the images folder or its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    QString folder = to_forward_slashes(cache_dir);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("images/") + name;
}

bool load_board_picture(const QString &cache_dir, const QString &image_file, QImage &picture, QString &error)
{
    picture = QImage();
    // A name such as "C:\pics\" also counts as no picture: true, picture left null.
    if (file_name_part(image_file).isEmpty())
        return true;
    const QString path = board_picture_path(cache_dir, image_file);
    if (path.isEmpty()) {
        error = QStringLiteral("\"%1\" names no picture file").arg(image_file);
        return false;
    }
    const QFileInfo file(path);
    if (!file.isFile()) {
        error = QStringLiteral("no picture file %1").arg(path);
        return false;
    }
    if (file.size() > max_picture_bytes) {
        error = QStringLiteral("the picture %1 is larger than %2 bytes").arg(path).arg(max_picture_bytes);
        return false;
    }
    QImageReader reader(path);
    // When the reader cannot tell the size, the QSize is invalid (-1 x -1) and passes this check,
    // so read() decides.
    const QSize size = reader.size(); // from the header, before anything is decoded
    if (size.width() > max_picture_side || size.height() > max_picture_side) {
        error = QStringLiteral("the picture %1 is larger than %2 x %2 pixels").arg(path).arg(max_picture_side);
        return false;
    }
    if (!reader.read(&picture)) {
        error = QStringLiteral("the picture %1 cannot be read: %2").arg(path, reader.errorString());
        // Resets the picture so that a failed read always leaves it null, as at entry.
        picture = QImage();
        return false;
    }
    return true;
}
