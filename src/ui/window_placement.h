#pragma once

class QWidget;

// Moves a top-level window to the middle of the screen it is on (the primary screen when
// it has none yet).
void centre_on_screen(QWidget *window);

#include <QPoint>

// Where the next window of a kind opens: each opening moves the place on by a step, and a
// coordinate that passes the limit starts again from where it started.
class t_window_cascade
{
public:
    t_window_cascade(QPoint start, QPoint step, int limit);

    // The place for the window opening now; the next one opens a step further.
    QPoint next();
    // Starts again from the start.
    void reset() { m_next = m_start; }

private:
    QPoint m_start;
    QPoint m_step;
    int m_limit;
    QPoint m_next;
};
