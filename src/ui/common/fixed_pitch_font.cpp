#include "fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

bool draws_fixed_pitch(const QFont &font)
{
    const QFontInfo drawn(font);
    return drawn.exactMatch() && drawn.fixedPitch();
}

} // namespace

QFont fixed_pitch_font(const QString &family)
{
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (draws_fixed_pitch(font))
        return font;
    // The system's fixed-pitch face first; where fontconfig's choice for it is drawn with
    // glyphs of more than one width (some machines pick such a face), the first face that is
    // drawn with one width.
    const QString system_family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    font.setFamily(system_family);
    if (draws_fixed_pitch(font))
        return font;
    const QStringList families = QFontDatabase::families();
    for (const QString &candidate : families) {
        if (!QFontDatabase::isFixedPitch(candidate))
            continue;
        font.setFamily(candidate);
        if (draws_fixed_pitch(font))
            return font;
    }
    font.setFamily(system_family);
    return font;
}
