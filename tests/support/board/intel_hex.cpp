/*
 * Decodes Intel hex text into a fixed-size image that starts erased. Each line is hex-decoded, its
 * length and checksum are checked, and data records are copied at their 16-bit address. Success
 * comes only when an end record is reached.
 */
#include "intel_hex.h"

#include <QList>

bool image_from_intel_hex(const QByteArray &hex, int size, QByteArray &image)
{
    image = QByteArray(size, char(0xff));
    for (const QByteArray &raw : hex.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith(':'))
            return false;
        const QByteArray bytes = QByteArray::fromHex(line.mid(1));
        // Byte 0 counts the data bytes, and five more always come with them: the count, two
        // address bytes, the type and the checksum. A count of 3 must therefore decode to 8 bytes.
        if (bytes.size() < 5 || bytes.size() != 5 + uchar(bytes[0]))
            return false;
        uchar sum = 0;
        for (const char byte : bytes)
            sum = uchar(sum + uchar(byte));
        // All bytes of a record, its checksum included, must add up to zero modulo 256.
        if (sum != 0)
            return false;
        const int type = uchar(bytes[3]);
        if (type == 1)
            return true;
        if (type != 0)
            return false;
        const int address = uchar(bytes[1]) << 8 | uchar(bytes[2]);
        const int count = uchar(bytes[0]);
        if (address + count > size)
            return false;
        image.replace(address, count, bytes.mid(4, count));
    }
    return false; // no end record
}
