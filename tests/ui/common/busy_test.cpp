/*
 * Checks the busy window owned by t_qt_ui_services: its starting state, that show_busy_message
 * shows it with the given text, and that start_busy_timer arms a hide. Each test builds its own
 * services and reaches the label and timer by object name through child<>, so renaming those
 * children breaks the lookups.
 */
#include "find_child.h"
#include "ui/common/busy_window.h"
#include "ui/shell/qt_ui_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Lets the event loop run until the window is hidden or the bound is reached.
bool wait_hidden(const QWidget &window, int bound_ms)
{
    // The deadline bounds the loop so a window that never hides fails the test rather than hanging
    // it.
    QDeadlineTimer deadline(bound_ms);
    while (window.isVisible() && !deadline.hasExpired()) {
        // Running events lets the timer's timeout hide the window; the 1 ms sleep keeps the loop
        // from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return !window.isVisible();
}

TEST(BusyWindow, ShowsEachStepAndHidesWhenTheTimerFires)
{
    t_qt_ui_services services;
    Tfrm_konnection_busy &busy = services.busy_window();
    EXPECT_FALSE(busy.isVisible());
    EXPECT_EQ(child<QLabel>(busy, "lbl_message")->text(), QStringLiteral("//"));
    EXPECT_EQ(child<QTimer>(busy, "Timer1")->interval(), 2000);
    EXPECT_FALSE(child<QTimer>(busy, "Timer1")->isActive());
    EXPECT_TRUE(busy.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(busy.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    services.show_busy_message(QStringLiteral("pulling images from server"));
    EXPECT_TRUE(busy.isVisible());
    EXPECT_EQ(child<QLabel>(busy, "lbl_message")->text(), QStringLiteral("pulling images from server"));

    child<QTimer>(busy, "Timer1")->setInterval(5); // the wait itself is not under test
    services.start_busy_timer();
    EXPECT_TRUE(busy.isVisible());
    EXPECT_TRUE(wait_hidden(busy, 5000));
    EXPECT_FALSE(child<QTimer>(busy, "Timer1")->isActive());
}

TEST(BusyWindow, SecondPullRestartsTheWait)
{
    t_qt_ui_services services;
    Tfrm_konnection_busy &busy = services.busy_window();
    services.show_busy_message(QStringLiteral("saving images"));
    services.start_busy_timer();
    QThread::msleep(100);
    // After 100 ms of a 2000 ms wait about 1900 ms are left, so a restart must report more than
    // that.
    const int left_after_first = child<QTimer>(busy, "Timer1")->remainingTime();
    services.start_busy_timer();
    EXPECT_GT(child<QTimer>(busy, "Timer1")->remainingTime(), left_after_first);
    EXPECT_TRUE(busy.isVisible());
}

TEST(BusyWindow, NextPullCallsOffThePendingHide)
{
    t_qt_ui_services services;
    Tfrm_konnection_busy &busy = services.busy_window();
    services.show_busy_message(QStringLiteral("first pull"));
    child<QTimer>(busy, "Timer1")->setInterval(1);
    services.start_busy_timer();
    QThread::msleep(5); // the hide is due by now
    services.show_busy_message(QStringLiteral("second pull")); // processes pending events
    // The overdue 1 ms timeout has not been delivered yet; the test expects the new message to
    // stop the timer, so the window stays up.
    EXPECT_TRUE(busy.isVisible());
    EXPECT_FALSE(child<QTimer>(busy, "Timer1")->isActive());
    EXPECT_EQ(child<QLabel>(busy, "lbl_message")->text(), QStringLiteral("second pull"));
}

} // namespace
