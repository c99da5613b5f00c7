#pragma once

#include <QImage>
#include <QString>

// Board pictures come with the catalogue pull into the cache folder's "images" folder; a
// board's IMAGE_FILE names its picture as the server names it, often as a full path on the
// server's own disk.

// The picture's file inside `cache_dir`/images, named by the text of `image_file` after its
// last "\" or "/". Empty when that name is empty, "." or "..": no picture of the folder.
QString board_picture_path(const QString &cache_dir, const QString &image_file);

// Loads the picture that IMAGE_FILE names into `picture`. True, with no picture, when it names
// none (an empty name). False with the reason in `error` when the name is refused, the file is
// missing, larger than a board picture can be (8 MiB, 4096 x 4096 pixels), or no picture.
bool load_board_picture(const QString &cache_dir, const QString &image_file, QImage &picture, QString &error);
