/*
 * Checks the log window: how add_line formats, masks, cuts and batches each line, the header and
 * stay-on-top flag across showing and hiding, the tool tip that shows a long line whole, and that
 * closing only hides. Limits come from Tfrm_log's own constants.
 */
#include "find_child.h"
#include "ui/common/log_window.h"

#include "model/typed_password_masks.h"

#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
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
    // Each break character becomes one blank: CR LF gives two, a lone LF or CR one.
    EXPECT_EQ(line.mid(at + separator.size()), QStringLiteral("first  second third fourth"));
    // The time is parsed back with the system locale and log_time_format(), so the check holds for
    // any local time format.
    const QTime time = QLocale::system().toTime(line.left(at), log_time_format());
    EXPECT_TRUE(time.isValid()) << line.toStdString();
    EXPECT_TRUE(log.line(1).endsWith(QStringLiteral(" : Finished Loading.")));

    const QTreeWidgetItem *item = child<QTreeWidget>(log, "TreeView1")->topLevelItem(1);
    EXPECT_FALSE(item->icon(0).isNull());
    EXPECT_FALSE(log.isVisible()); // adding a line never shows the window
}

TEST(LogWindow, ThePasswordsOfTheLoggedInAccountsAreMaskedBeforeALineBreaksOrIsCut)
{
    const t_typed_password_masks::t_entry typed = typed_password_masks().add(QStringLiteral("Open_sesame_7"));
    Tfrm_log log;
    // The password is split by a CR LF; the expected text shows it is still masked whole, with no
    // blanks left where the break was.
    log.add_line(QStringLiteral("cannot list folders (password OPEN_SES\r\name_7)"));
    // The mask goes in before the line is cut: no beginning of the password is left at the end.
    log.add_line(QString(Tfrm_log::max_line_chars - 4, QLatin1Char('x')) + QStringLiteral("Open_sesame_7"));
    ASSERT_EQ(log.line_count(), 2);
    EXPECT_EQ(log.line(0).section(QStringLiteral(" : "), 1), QStringLiteral("cannot list folders (password ********)"));
    // Masked first, the text is max_line_chars - 4 x's plus eight asterisks, four over the limit;
    // the cut keeps four asterisks and appends three dots.
    EXPECT_EQ(log.line(1).section(QStringLiteral(" : "), 1),
              QString(Tfrm_log::max_line_chars - 4, QLatin1Char('x')) + QStringLiteral("****..."));
}

TEST(LogWindow, AFloodOfLinesComesInBatchesAndOnlyTheNewestStay)
{
    Tfrm_log log;
    auto *tree = child<QTreeWidget>(log, "TreeView1");
    int batches = 0;
    QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, [&batches] { ++batches; });

    constexpr int flood = 2 * Tfrm_log::max_lines;
    for (int i = 0; i < flood; ++i)
        log.add_line(QStringLiteral("refused name %1").arg(i));
    // Of 2 × max_lines lines only the newest max_lines stay, so the first kept is number flood -
    // max_lines and the last is flood - 1.
    ASSERT_EQ(log.line_count(), Tfrm_log::max_lines);
    EXPECT_TRUE(log.line(0).endsWith(QStringLiteral(" : refused name %1").arg(flood - Tfrm_log::max_lines)));
    EXPECT_TRUE(log.line(Tfrm_log::max_lines - 1).endsWith(QStringLiteral(" : refused name %1").arg(flood - 1)));
    // Each rowsInserted signal is one batch; fewer than one per 20 lines shows rows are added in
    // groups.
    EXPECT_LT(batches, flood / 20) << "lines come in batches, not one by one";

    // A line that waits comes in without anything reading the log, once the event loop runs.
    log.add_line(QStringLiteral("waiting"));
    // Events run for three batch intervals and the tree is read directly, so only the event loop
    // can have brought the line in.
    for (QDeadlineTimer waited(3 * Tfrm_log::batch_interval_ms); !waited.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, Tfrm_log::batch_interval_ms);
    EXPECT_EQ(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0).section(QStringLiteral(" : "), 1),
              QStringLiteral("waiting"));

    // A line of a megabyte keeps only its beginning.
    log.add_line(QString(1024 * 1024, QLatin1Char('x')));
    const QString last = log.line(log.line_count() - 1);
    // A megabyte of x's comes back as max_line_chars of them followed by three dots.
    EXPECT_EQ(last.section(QStringLiteral(" : "), 1), QString(Tfrm_log::max_line_chars, QLatin1Char('x')) + "...");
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
    // After the first hide the header panel stays hidden and the stay-on-top flag is gone, even
    // when the window is shown again.
    EXPECT_FALSE(log.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    log.show();
    EXPECT_TRUE(log.isVisible());
    EXPECT_TRUE(child<QFrame>(log, "Panel1")->isHidden());
}

TEST(LogWindow, ALineTooLongForTheWindowIsReadWholeInItsToolTip)
{
    Tfrm_log log;
    const QString text = QStringLiteral("Runs are not contained here (<a long reason> & more): ") +
                         QString(300, QLatin1Char('x'));
    log.add_line(text);
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    auto *tree = child<QTreeWidget>(log, "TreeView1");
    // The line must really overflow the viewport, or the tool tip check would prove nothing.
    ASSERT_GT(tree->fontMetrics().horizontalAdvance(log.line(0)), tree->viewport()->width())
        << "the window shows only the line's beginning";
    const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    // The tip is HTML, so its plain text is compared; equality also shows the angle brackets and
    // ampersand in the line come through as text.
    EXPECT_EQ(shown.toPlainText(), log.line(0));
    QToolTip::hideText();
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
