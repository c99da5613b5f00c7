/*
 * Draws a small board picture into an image and encodes it as PNG bytes, and turns bytes into the
 * comma-separated decimal text in which such pictures are sent. The two are used together, as in
 * bytes_to_byte_list(make_board_picture(seed)).
 */
#include "board_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

QString bytes_to_byte_list(const QByteArray &bytes)
{
    QString text;
    // Room for up to three digits and one comma per byte.
    text.reserve(bytes.size() * 4);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text.append(QLatin1Char(','));
        // The uchar cast makes bytes above 127 print as 128 to 255 rather than as negative
        // numbers; empty input gives empty text.
        text.append(QString::number(uchar(bytes.at(i))));
    }
    return text;
}

QByteArray make_board_picture(uint seed)
{
    QImage image(96, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // The hue steps 47 degrees per seed: seed 1 gives 47, seed 2 gives 94, seed 8 gives 376
        // mod 360 = 16.
        const QColor board = QColor::fromHsv(int((seed * 47) % 360), 160, 150);
        painter.setPen(Qt::NoPen);
        painter.setBrush(board);
        painter.drawRoundedRect(QRectF(2, 2, 92, 60), 6, 6);
        painter.setBrush(QColor(30, 30, 30));
        painter.drawRect(QRectF(36, 22, 24, 20)); // the chip
        painter.setBrush(QColor(10, 10, 10));
        for (int i = 0; i < 10; ++i) {
            painter.drawRect(QRectF(10 + i * 8, 6, 4, 4)); // pin headers
            painter.drawRect(QRectF(10 + i * 8, 54, 4, 4));
        }
        painter.setBrush(QColor(200, 200, 200));
        painter.drawRect(QRectF(2, 24, 12, 16)); // the connector
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
