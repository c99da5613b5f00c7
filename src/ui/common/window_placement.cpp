#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

QScreen *screen_of(const QWidget *window)
{
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

} // namespace

void centre_on_screen(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = screen_of(window);
    if (!screen)
        return;
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                            screen->availableGeometry()));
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
