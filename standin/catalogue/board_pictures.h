#pragma once

#include <QByteArray>
#include <QString>

// Bytes as a byte list: decimal values separated by commas ("65,66,67"), the form in which
// pictures and output images travel to the client.
QString bytes_to_byte_list(const QByteArray &bytes);

// A small PNG picture of a board: a coloured circuit board with a chip and pin headers,
// coloured after the given seed so that boards look different.
QByteArray make_board_picture(uint seed);
