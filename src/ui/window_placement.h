#pragma once

class QWidget;

// Moves a top-level window to the middle of the screen it is on (the primary screen when
// it has none yet).
void centre_on_screen(QWidget *window);
