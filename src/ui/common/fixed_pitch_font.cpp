#include "fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontInfo>

QFont fixed_pitch_font(const QString &family)
{
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (!QFontInfo(font).exactMatch())
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    return font;
}
