#pragma once

#include <QImage>
#include <QWidget>

// A picture stretched proportionally into the widget and centred: the board pictures of the
// previews, the board editor and the targets panel.
class t_picture_view : public QWidget
{
    Q_OBJECT

public:
    explicit t_picture_view(QWidget *parent = nullptr);

    const QImage &picture() const { return m_picture; }
    void set_picture(const QImage &picture);
    void clear() { set_picture(QImage()); }

signals:
    void double_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
};
