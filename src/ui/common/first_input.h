#pragma once

class QWidget;

// Gives the keyboard focus to the first text control inside the container, in tab order, that
// takes typing (shown, enabled, reached with Tab and not read-only), so a window opens ready for
// the user's keys. Nothing changes when the container holds none.
void focus_first_input(QWidget &container);
