/*
 * Parses a text list of decimal integers into bytes and writes those bytes to a file atomically.
 * Items are separated by a comma, by blanks (any character up to U+0020), or by both. Each item
 * becomes the low eight bits of its value.
 */
#include "byte_list.h"

#include "atomic_file.h"
#include "tables/quorbix_error.h"


namespace {

bool is_blank(QChar c)
{
    return c.unicode() <= 0x20;
}

quint8 item_byte(QStringView item)
{
    bool ok = false;
    const int value = item.toInt(&ok, 10);
    const bool plain = !item.isEmpty() && !item.contains(QLatin1Char(' '));
    if (!ok || !plain)
        throw t_error(QStringLiteral("'%1' is not a valid integer value").arg(item));
    // "300" gives 44, and "-1" gives 255.
    return quint8(value & 0xFF);
}

} // namespace

QByteArray byte_list_to_text(const QString &list)
{
    QByteArray bytes;
    bytes.reserve(list.size() / 3 + 1);
    const qsizetype size = list.size();
    qsizetype i = 0;
    while (i < size && is_blank(list.at(i)))
        ++i;
    // A list that is empty or all blanks gives no bytes.
    if (i == size)
        return bytes;
    for (;;) {
        const qsizetype start = i;
        while (i < size && list.at(i) != QLatin1Char(',') && !is_blank(list.at(i)))
            ++i;
        bytes.append(char(item_byte(QStringView(list).mid(start, i - start))));
        while (i < size && is_blank(list.at(i)))
            ++i;
        if (i == size)
            return bytes;
        if (list.at(i) == QLatin1Char(',')) {
            ++i;
            while (i < size && is_blank(list.at(i)))
                ++i;
            // "1 2,3" yields 1, 2, 3, while "1," and ",1" both throw for an empty item.
            if (i == size)
                item_byte(QStringView()); // a list that ends in a comma lacks its last value
        }
    }
}

bool save_byte_list_to_file(const QString &list, const QString &file_name)
{
    QString ignored;
    return write_file_atomically(file_name, byte_list_to_text(list), ignored);
}
