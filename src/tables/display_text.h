#pragma once

#include <QString>

// A name as a window may show it: what a server sends is drawn, never obeyed. Control
// characters (C0, DEL and C1), the line separator and the characters that steer the direction
// of the text (the embeddings, overrides and isolates, the left-to-right, right-to-left and
// Arabic letter marks) each become U+FFFD, so that a name can neither break a line nor turn
// itself or its neighbours around to pose as another. Every other character stays as it is;
// the name itself is left unchanged for the server.
QString display_safe_text(const QString &text);

// A line of output (a compiler's message, a tool's line) as one row may show it: a carriage
// return that ends it is dropped, every other control character but the tab, and the line
// separator, become U+FFFD, so that the row stays one row
// and obeys no terminal sequence; the rest of the message, its direction characters included,
// stays as it is.
QString display_safe_line(const QString &text);
