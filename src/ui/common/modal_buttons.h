#pragma once

class QPushButton;
class QWidget;

// Width every button of a dialog's button row gets.
inline constexpr int modal_button_width = 130;

// Lays out a dialog's button row: the buttons get a fixed width of 130 and sit side by side
// from the left in argument order inside the panel; the panel sits at the left of its parent,
// which becomes a 30-pixel high strip (5 pixels of border spacing and no bevel when it is a
// panel, a border of 2 pixels otherwise). The panel becomes as wide as its buttons plus 20
// (two buttons) or plus 60 (three buttons).
void arrange_modal_buttons(QPushButton *first, QPushButton *second, QWidget *panel);
void arrange_modal_buttons3(QPushButton *first, QPushButton *second, QPushButton *third,
                            QWidget *panel);
