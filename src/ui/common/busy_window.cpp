/*
 * Builds the frameless, always-on-top progress window of a catalogue pull and drives its showing
 * and its delayed hide. show_busy_message stops any pending hide, shows and raises the window with
 * the step text, and forces a paint and an event pass so the text appears at once.
 * start_busy_timer arms Timer1; on_timer stops it and hides the window. The window is centred
 * once, when it is built.
 */
#include "busy_window.h"

#include "image_list.h"
#include "named_child.h"
#include "window_placement.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace {

// Starting size of the window, before it is centred.
constexpr int window_width = 480;
constexpr int window_height = 197;

QLabel *make_label(const QString &text, QWidget *parent, int pixel_size, const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // the steps name what the server sent
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    // A pixel size of 0 keeps the font's default size, which the note and message labels use.
    if (pixel_size > 0)
        font.setPixelSize(pixel_size);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

Tfrm_konnection_busy::Tfrm_konnection_busy(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    resize(window_width, window_height);
    QPalette edge = palette(); // the blue edge is the window showing around the white panel
    edge.setColor(QPalette::Window, Qt::blue);
    setPalette(edge);
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    pnl_client = named(new QFrame(this), "pnl_client");
    QPalette white = pnl_client->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnl_client->setPalette(white);
    pnl_client->setAutoFillBackground(true);
    outer->addWidget(pnl_client);

    auto *layout = new QVBoxLayout(pnl_client);
    lbl_title = named(make_label(tr("Downloading From Nuvel"), pnl_client, 27, Qt::black), "lbl_title");
    layout->addWidget(lbl_title);
    auto *middle = new QHBoxLayout;
    img_picture = named(new QLabel(pnl_client), "img_picture");
    img_picture->setPixmap(window_picture(t_window_picture::server).pixmap(48, 48));
    lbl_wait = named(make_label(tr("Please wait.."), pnl_client, 27, Qt::black), "lbl_wait");
    middle->addWidget(img_picture);
    middle->addWidget(lbl_wait, 1);
    layout->addLayout(middle);
    lbl_note = named(make_label(tr("Note: Initial download takes longer than subsequent downloads.."),
                          pnl_client, 0, Qt::gray), "lbl_note");
    layout->addWidget(lbl_note);
    layout->addStretch(1);
    // Holds the step text; its initial text stays until the first show_busy_message.
    lbl_message = named(make_label(QStringLiteral("//"), pnl_client, 0, Qt::gray), "lbl_message");
    layout->addWidget(lbl_message);

    Timer1 = named(new QTimer(this), "Timer1");
    // Acts as a one-shot timer: on_timer stops it at its first timeout.
    Timer1->setInterval(hide_delay_ms);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_konnection_busy::on_timer);

    centre_on_screen(this);
}

void Tfrm_konnection_busy::show_busy_message(const QString &text)
{
    Timer1->stop(); // a new step means a pull is running: no hide from an earlier pull
    show();
    raise();
    lbl_message->setText(text);
    // repaint paints at once and processEvents handles the pending events, so the new text shows
    // even when the caller does not return to the event loop soon.
    repaint();
    QCoreApplication::processEvents();
}

void Tfrm_konnection_busy::start_busy_timer()
{
    Timer1->start();
}

void Tfrm_konnection_busy::on_timer()
{
    Timer1->stop();
    hide();
}
