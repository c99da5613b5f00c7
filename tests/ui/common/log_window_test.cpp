#include "find_child.h"
#include "ui/common/log_window.h"

#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(LogWindow, LineIsTimeOfDayThenTextWithLineBreaksAsBlanks)
{
    Tfrm_log log;
    log.add_line(QStringLiteral("first\r\nsecond\nthird\rfourth"));
    log.add_line(QStringLiteral("Finished Loading."));
    ASSERT_EQ(log.line_count(), 2);

    const QString line = log.line(0);
    const QString separator = QStringLiteral(" : ");
    const qsizetype at = line.indexOf(separator);
    ASSERT_GT(at, 0) << line.toStdString();
    EXPECT_EQ(line.mid(at + separator.size()), QStringLiteral("first  second third fourth"));
    const QTime time = QLocale::system().toTime(line.left(at), log_time_format());
    EXPECT_TRUE(time.isValid()) << line.toStdString();
    EXPECT_TRUE(log.line(1).endsWith(QStringLiteral(" : Finished Loading.")));

    const QTreeWidgetItem *item = child<QTreeWidget>(log, "TreeView1")->topLevelItem(1);
    EXPECT_FALSE(item->icon(0).isNull());
    EXPECT_FALSE(log.isVisible()); // adding a line never shows the window
}

TEST(LogWindow, HeaderAndStayOnTopLastOnlyUntilFirstHidden)
{
    Tfrm_log log;
    EXPECT_EQ(log.windowTitle(), QStringLiteral("Quorbix IDE : Log window"));
    EXPECT_EQ(child<QLabel>(log, "lbl_version")->text(), QStringLiteral("quorbix IDE v7.3"));
    EXPECT_EQ(child<QFrame>(log, "Panel1")->height(), 62);
    EXPECT_TRUE(log.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    log.show();
    EXPECT_TRUE(child<QFrame>(log, "Panel1")->isVisible());
    log.hide();
    EXPECT_TRUE(child<QFrame>(log, "Panel1")->isHidden());
    EXPECT_FALSE(log.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    log.show();
    EXPECT_TRUE(log.isVisible());
    EXPECT_TRUE(child<QFrame>(log, "Panel1")->isHidden());
}

TEST(LogWindow, ClosingOnlyHides)
{
    auto *owner = new QWidget;
    auto *log = new Tfrm_log(owner);
    log->setAttribute(Qt::WA_DeleteOnClose); // even so, closing must not free it
    log->show();
    log->close();
    EXPECT_FALSE(log->isVisible());
    log->add_line(QStringLiteral("still here"));
    EXPECT_EQ(log->line_count(), 1);
    delete owner; // the owner frees its log window
}

} // namespace
