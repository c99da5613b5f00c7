#include "display_text.h"

namespace {

bool steers_or_controls(QChar c)
{
    const char16_t code = c.unicode();
    return c.category() == QChar::Other_Control // C0, DEL and C1
        || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E
        || code == 0x200F || code == 0x061C;
}

} // namespace

QString display_safe_text(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (steers_or_controls(c))
            c = QChar::ReplacementCharacter;
    }
    return shown;
}
