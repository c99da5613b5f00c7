#pragma once

#include <QByteArray>

// The memory image an Intel hex text describes: `size` bytes, erased (0xFF) where no record
// writes. False when a line is no data or end record with a right checksum, or writes past
// the image.
bool image_from_intel_hex(const QByteArray &hex, int size, QByteArray &image);
