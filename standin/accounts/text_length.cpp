#include "text_length.h"

namespace standin {
namespace {

// Whether the unit at `i` and the next one make one character.
bool is_pair_at(QStringView text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
}

} // namespace

qsizetype character_count(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (is_pair_at(text, i))
            ++i;
    }
    return count;
}

bool has_at_most_characters(QStringView text, qsizetype limit)
{
    // Every character takes one or two units.
    if (text.size() <= limit)
        return true;
    if (text.size() > 2 * limit)
        return false;
    return character_count(text) <= limit;
}

qsizetype utf8_length(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (is_pair_at(text, i)) {
            bytes += 4;
            ++i;
        } else {
            bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

} // namespace standin
