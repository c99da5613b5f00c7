/*
 * Places top-level windows: in the middle of the available area of their screen, or one after
 * another along a diagonal cascade.
 */
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

void centre_on_screen(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                            screen->availableGeometry()));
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
    // With start (10,10), step (20,20) and limit 50, the places are 10, 30 and 50; m_next then
    // becomes 70, which passes 50, so it returns to 10.
    const QPoint place = m_next;
    m_next += m_step;
    if (m_next.x() > m_limit)
        m_next.setX(m_start.x());
    if (m_next.y() > m_limit)
        m_next.setY(m_start.y());
    return place;
}
