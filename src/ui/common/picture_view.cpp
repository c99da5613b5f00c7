/*
 * Paints a held image scaled to fit the widget with its aspect ratio kept, centred, and reports
 * double clicks.
 */
#include "picture_view.h"

#include <QMouseEvent>
#include <QPainter>

t_picture_view::t_picture_view(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(32, 32);
}

void t_picture_view::set_picture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void t_picture_view::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    // Example: a 200x100 picture in a 100x100 widget scales to 100x50 and is drawn at (0, 25).
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, m_picture);
}

void t_picture_view::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit double_clicked();
    event->accept();
}
