#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

QScreen *screen_of(const QWidget *window)
{
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// The frame a window will get: the window system's once it has framed the window, else a
// title bar and a border as the style draws them.
QMargins expected_frame(const QWidget *window)
{
    const QMargins frame = frame_margins(window);
    if (!frame.isNull() || !window->isWindow() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return frame;
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

void set_frame_geometry(QWidget *window, QRect frame, QMargins margins)
{
    window->setGeometry(frame.marginsRemoved(margins));
}

// Fits a window each time it is about to show.
class t_screen_keeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            fit_into_screen(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void centre_on_screen(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = screen_of(window);
    if (!screen)
        return;
    const QMargins margins = expected_frame(window);
    const QRect frame(QPoint(), window->size().grownBy(margins));
    set_frame_geometry(window, fitted_frame(frame, false, screen->availableGeometry()), margins);
}

QRect fitted_frame(QRect frame, bool placed, QRect available)
{
    const QSize size = frame.size().boundedTo(available.size());
    if (!placed)
        return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available);
    QPoint corner = frame.topLeft();
    corner.setX(qBound(available.left(), corner.x(), available.right() + 1 - size.width()));
    corner.setY(qBound(available.top(), corner.y(), available.bottom() + 1 - size.height()));
    return {corner, size};
}

void fit_into_screen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    QScreen *screen = screen_of(window);
    if (!screen)
        return;
    const QMargins margins = expected_frame(window);
    const QRect frame(window->geometry().marginsAdded(margins));
    // A window shown over its parent (a dialog) was placed there by Qt, which does not mark it moved.
    const bool placed = window->testAttribute(Qt::WA_Moved) || window->parentWidget();
    const QRect fitted = fitted_frame(frame, placed, screen->availableGeometry());
    if (fitted != frame)
        set_frame_geometry(window, fitted, margins);
}

void keep_on_screen(QWidget *window)
{
    if (window)
        window->installEventFilter(new t_screen_keeper(window));
}

QRect top_left_client_geometry(QSize client_size, QMargins frame, QRect available)
{
    const QRect client = available.marginsRemoved(frame);
    return {client.topLeft(), client_size.boundedTo(client.size()).expandedTo(QSize(0, 0))};
}

QMargins frame_margins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void place_at_top_left(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = screen_of(window);
    if (!screen)
        return;
    window->setGeometry(top_left_client_geometry(window->size(), frame_margins(window), screen->availableGeometry()));
}

void move_to_cascade(QWidget *window, t_window_cascade &cascade)
{
    if (!window)
        return;
    QScreen *screen = screen_of(window);
    if (!screen) {
        window->move(cascade.next());
        return;
    }
    // A window the window system has not framed yet is moved by its client area: the cascade
    // places that within the part of the screen that leaves room for the frame around it, so
    // the title bar stays on the screen also where the cascade starts from its corner.
    const QRect client_area = screen->availableGeometry().marginsRemoved(expected_frame(window));
    window->move(cascade.next(window->size(), client_area));
}

t_window_cascade::t_window_cascade(QPoint start, QPoint step, int limit)
    : m_start(start)
    , m_step(step)
    , m_limit(limit)
    , m_next(start)
{
}

QPoint t_window_cascade::next()
{
    const QPoint place = m_next;
    m_next += m_step;
    if (m_next.x() > m_limit)
        m_next.setX(m_start.x());
    if (m_next.y() > m_limit)
        m_next.setY(m_start.y());
    return place;
}

QPoint t_window_cascade::next(QSize size, QRect area)
{
    const auto fits = [&](QPoint place) { return area.contains(QRect(place, size)); };
    if (!fits(m_next)) {
        m_next = m_start;
        // Too large to open at the start, or to open anywhere but where the window before
        // did: it cascades from the area's top-left corner instead.
        if (!fits(m_next) || m_next == m_last)
            m_next = area.topLeft();
    }
    const QPoint place = next();
    m_last = place;
    return place;
}
