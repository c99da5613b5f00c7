#pragma once

#include <Qt>

// The application-wide mouse cursor that the busy counter and the message windows switch.
// The arrow means "no override": the widgets show their own cursors.
Qt::CursorShape screen_cursor();
void set_screen_cursor(Qt::CursorShape shape);
