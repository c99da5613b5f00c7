/*
 * Tracks one application-wide override cursor: at most one setOverrideCursor is pushed at a time,
 * changed in place for later shapes and popped when the arrow is set.
 */
#include "screen_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

bool g_overridden = false;
Qt::CursorShape g_shape = Qt::ArrowCursor;

} // namespace

Qt::CursorShape screen_cursor()
{
    return g_shape;
}

void set_screen_cursor(Qt::CursorShape shape)
{
    g_shape = shape;
    if (shape == Qt::ArrowCursor) {
        if (g_overridden)
            QGuiApplication::restoreOverrideCursor();
        g_overridden = false;
        return;
    }
    if (g_overridden) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(shape));
    g_overridden = true;
}
