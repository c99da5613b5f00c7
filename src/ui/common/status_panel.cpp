/*
 * Creates named plain-text status labels and recolours them: red for t_status_colour::red, black
 * for everything else.
 */
#include "status_panel.h"

#include "named_child.h"

#include <QLabel>

QLabel *make_status_panel(QWidget *parent, const char *name)
{
    auto *panel = named(new QLabel(parent), name);
    panel->setTextFormat(Qt::PlainText);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The minimum height leaves 4 pixels beyond one line of the label's font.
    panel->setMinimumHeight(panel->fontMetrics().height() + 4);
    return panel;
}

void set_status(QLabel *panel, const QString &text, t_status_colour colour)
{
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, colour == t_status_colour::red ? QColor(Qt::red) : QColor(Qt::black));
    panel->setPalette(palette);
    panel->setText(text);
}
