#pragma once

class QWidget;

// Places a frame in its parent so that it fills it, as frames are made "client-aligned": into
// the parent's layout, a splitter's next pane, or a fresh margin-less layout of its own.
// Gives the frame the parent's font.
void fill_parent(QWidget *frame);
