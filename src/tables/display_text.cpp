#include "display_text.h"

namespace {

// C0, DEL and C1, and the line separator (an item view breaks its row there).
bool breaks_or_controls(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator;
}

bool steers(QChar c)
{
    const char16_t code = c.unicode();
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E
        || code == 0x200F || code == 0x061C;
}

template <class Replaced>
QString replaced(const QString &text, Replaced is_replaced)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (is_replaced(c))
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace

QString display_safe_text(const QString &text)
{
    return replaced(text, [](QChar c) { return breaks_or_controls(c) || steers(c); });
}

QString display_safe_line(const QString &text)
{
    // A carriage return that ends the line is the end of a line written the DOS way, not a
    // character of it.
    const QString line = text.endsWith(QLatin1Char('\r')) ? text.chopped(1) : text;
    return replaced(line, [](QChar c) { return c != QLatin1Char('\t') && breaks_or_controls(c); });
}
