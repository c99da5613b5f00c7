#pragma once

class QWidget;

// Moves a top-level window to the middle of the screen it is on (the primary screen when
// it has none yet), shrunk where it would not fit.
void centre_on_screen(QWidget *window);

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <optional>

// The client geometry (without the frame) that puts a window's frame, title bar included, on
// the top-left corner of the available area: the given client size, shrunk where the framed
// window would not fit.
QRect top_left_client_geometry(QSize client_size, QMargins frame, QRect available);

// The margins of a top-level window's frame as the window system reports them (zero until a
// window manager has decorated it).
QMargins frame_margins(const QWidget *window);

// The frame geometry of a window framed as given that fits the available area: no larger than
// it, and moved inside it; centred in it when the window has no place of its own yet.
QRect fitted_frame(QRect frame, bool placed, QRect available);

// Shrinks and moves a top-level window so that its frame, title bar included, lies within the
// available area of its screen. Before the window system has framed the window, its frame is
// estimated.
void fit_into_screen(QWidget *window);

// Fits the window into its screen (fit_into_screen) each time it is about to show.
void keep_on_screen(QWidget *window);

// Places a top-level window with its frame at the top-left corner of the available area of
// its screen (the primary screen when it has none yet).
void place_at_top_left(QWidget *window);

class t_window_cascade;

// Moves a top-level window to the next place of the cascade, where its frame, title bar
// included, fits the available area of its screen (the primary screen when it has none yet).
void move_to_cascade(QWidget *window, t_window_cascade &cascade);

// Where the next window of a kind opens: each opening moves the place on by a step, and a
// coordinate that passes the limit starts again from where it started.
class t_window_cascade
{
public:
    t_window_cascade(QPoint start, QPoint step, int limit);

    // The place for the window opening now; the next one opens a step further.
    QPoint next();
    // The same for a window of the size, which must lie within the area: when it would not fit
    // at the next place, the cascade starts again from the start; when it would not fit there
    // either, or would open exactly where the window before it did, it starts again from the
    // area's top-left corner, so that no window hides the one before.
    QPoint next(QSize size, QRect area);
    // Starts again from the start.
    void reset()
    {
        m_next = m_start;
        m_last.reset();
    }

private:
    QPoint m_start;
    QPoint m_step;
    int m_limit;
    QPoint m_next;
    std::optional<QPoint> m_last; // where the last window framed to a size opened
};
