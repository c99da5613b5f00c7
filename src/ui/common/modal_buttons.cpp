/*
 * Lays out a dialog's button row. arrange_row rebuilds the panel's layout with fixed-width buttons
 * packed from the left. place_panel_left_in_parent then pins the panel to the left of its parent,
 * a 30-pixel strip. Last, the panel's width is fixed to the buttons plus the caller's spare.
 */
#include "modal_buttons.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>

#include <initializer_list>

namespace {

constexpr int row_height = 30;
constexpr int panel_border_spacing = 5;
constexpr int other_border_width = 2;
constexpr int button_spacing = 10;

void place_panel_left_in_parent(QWidget *panel)
{
    QWidget *parent = panel->parentWidget();
    if (!parent)
        return;
    parent->setFixedHeight(row_height);
    int border = other_border_width;
    // A QFrame parent loses its bevel and gets 5-pixel margins; any other parent gets 2-pixel
    // margins.
    if (auto *frame = qobject_cast<QFrame *>(parent)) {
        frame->setFrameShape(QFrame::NoFrame);
        border = panel_border_spacing;
    }
    QLayout *layout = parent->layout();
    // A parent without a layout gets a horizontal one; an existing box layout gets the panel only
    // if it lacks it.
    if (!layout) {
        layout = new QHBoxLayout(parent);
        layout->addWidget(panel);
    }
    layout->setContentsMargins(border, border, border, border);
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        if (box->indexOf(panel) < 0)
            box->addWidget(panel);
        box->setAlignment(panel, Qt::AlignLeft);
    }
}

void arrange_row(std::initializer_list<QPushButton *> buttons, QWidget *panel, int spare)
{
    if (!panel)
        return;
    delete panel->layout(); // a fresh row; the buttons themselves stay
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(button_spacing);
    int width = spare;
    for (QPushButton *button : buttons) {
        // Null buttons add no width: two buttons, one of them null, give 130 + 20 = 150.
        if (!button)
            continue;
        button->setFixedWidth(modal_button_width);
        row->addWidget(button, 0, Qt::AlignLeft);
        width += modal_button_width;
    }
    row->addStretch(1);
    place_panel_left_in_parent(panel);
    panel->setFixedWidth(width);
}

} // namespace

void arrange_modal_buttons(QPushButton *first, QPushButton *second, QWidget *panel)
{
    arrange_row({first, second}, panel, 20);
}

void arrange_modal_buttons3(QPushButton *first, QPushButton *second, QPushButton *third,
                            QWidget *panel)
{
    arrange_row({first, second, third}, panel, 60);
}
