#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

// The borderless window a catalogue pull keeps up to date with its current step. It hides
// itself when Timer1 fires, 2 seconds after the pull asked for it; asking again restarts
// the wait.
class Tfrm_konnection_busy : public QWidget
{
    Q_OBJECT

public:
    static constexpr int hide_delay_ms = 2000;

    explicit Tfrm_konnection_busy(QWidget *parent = nullptr);

    // Shows the window in front with the step text and paints it at once; a pending hide
    // of an earlier pull is called off.
    void show_busy_message(const QString &text);
    // Starts (or restarts) the delayed hide.
    void start_busy_timer();

private:
    void on_timer();

    QFrame *pnl_client = nullptr;
    QLabel *lbl_title = nullptr;
    QLabel *img_picture = nullptr;
    QLabel *lbl_wait = nullptr;
    QLabel *lbl_note = nullptr;
    QLabel *lbl_message = nullptr;
    QTimer *Timer1 = nullptr;
};
