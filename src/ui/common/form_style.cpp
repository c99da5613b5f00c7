#include "form_style.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

#include <optional>
#include <utility>

namespace {

// Background and text colour of a style kind; none for a kind that keeps them.
std::optional<std::pair<quint32, quint32>> style_colors(int kind)
{
    switch (kind) {
    case 0:
    case 3:
        return std::make_pair(0xFFFFFFu, 0x000000u);
    case 1:
        return std::make_pair(0xC0DCC0u, 0x800000u);
    case 2:
        return std::make_pair(0xFFFFFFu, 0xFF0000u);
    default:
        return std::nullopt;
    }
}

} // namespace

QColor color_from_bgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void apply_form_style(QWidget *control, int kind)
{
    if (!control)
        return;
    if (const auto colors = style_colors(kind)) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Window, color_from_bgr(colors->first));
        palette.setColor(QPalette::WindowText, color_from_bgr(colors->second));
        control->setPalette(palette);
        control->setAutoFillBackground(true);
    }
    QFont font = control->font();
    font.setFamily(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif); // machines without Verdana get a similar sans face
    font.setPointSize(8);
    control->setFont(font);
}
