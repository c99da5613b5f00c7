/*
 * Drives every kind of message window through its real modal loop and checks what the user sees
 * and what each answer returns. A t_answering_runner queues WindowScript steps that, while a
 * window is up, record its caption, text, picture, buttons and cursor into seen and then answer by
 * clicking a button, pressing the close box or pressing Escape. The parameterised suite pairs each
 * show function with each answer; further tests check password masking, the fixed layout sizes,
 * and how the busy counter and override cursor behave around a shown window.
 */
#include "case_name.h"
#include "find_child.h"
#include "model/typed_password_masks.h"
#include "ui/common/message_window.h"
#include "ui/common/screen_cursor.h"
#include "ui/shell/qt_ui_services.h"
#include "user_input.h"
#include "window_script.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every way the user can end a message window; close_box and escape act on the window itself
// rather than on a button.
enum class t_answer { ok, cancel, yes, no, close_box, escape };

// What the user saw while the window was up.
struct t_seen
{
    QString caption;
    QString text;
    QString picture; // "info", "yes_no" or "error"
    QStringList buttons;
    // BlankCursor and false are only defaults until a window is recorded.
    Qt::CursorShape cursor = Qt::BlankCursor;
    bool override_cursor = false;
};

// Names the picture label that is showing, or empty if none is.
QString shown_picture(const TMessageWindowForm &w)
{
    if (child<QLabel>(w, "imgInfo")->isVisible())
        return QStringLiteral("info");
    if (child<QLabel>(w, "imgYesNo")->isVisible())
        return QStringLiteral("yes_no");
    if (child<QLabel>(w, "imgError")->isVisible())
        return QStringLiteral("error");
    return QString();
}

QStringList shown_buttons(const TMessageWindowForm &w)
{
    QStringList result;
    // Only visible buttons are listed, in this fixed name order, which is why the expected lists
    // read &OK, Cancel and &Yes, &No, Cancel.
    for (const char *name : {"btnOk", "btnCancel", "btnOk1", "btnOk2", "btnCancel1"}) {
        const QPushButton *b = child<QPushButton>(w, name);
        if (b->isVisible())
            result << b->text();
    }
    return result;
}

void give_answer(TMessageWindowForm &w, t_answer answer)
{
    // The yes/no/cancel row has its own Cancel button, so cancel clicks btnCancel1 when
    // pnlYesNoCancel is visible and btnCancel otherwise.
    const bool yes_no = child<QFrame>(w, "pnlYesNoCancel")->isVisible();
    switch (answer) {
    case t_answer::ok:
        child<QPushButton>(w, "btnOk")->click();
        break;
    case t_answer::cancel:
        (yes_no ? child<QPushButton>(w, "btnCancel1") : child<QPushButton>(w, "btnCancel"))->click();
        break;
    case t_answer::yes:
        child<QPushButton>(w, "btnOk1")->click();
        break;
    case t_answer::no:
        child<QPushButton>(w, "btnOk2")->click();
        break;
    case t_answer::close_box:
        press_close_box(w);
        break;
    case t_answer::escape:
        press_key(w, Qt::Key_Escape);
        break;
    }
}

// Answers the next message windows (each inside its real modal loop) as the user does, and
// keeps what the last one showed.
class t_answering_runner
{
public:
    // windows is how many message windows the runner answers; while_shown runs inside each modal
    // loop before the answer, so a test can open a nested window from it.
    explicit t_answering_runner(t_answer answer, std::function<void()> while_shown = {}, int windows = 1)
    {
        for (int i = 0; i < windows; ++i) {
            m_windows.then<TMessageWindowForm>([this, answer, while_shown](TMessageWindowForm &window) {
                // seen is overwritten for every window, so after nested windows it holds the last
                // one recorded, which is the inner one.
                seen = {window.windowTitle(), child<QPlainTextEdit>(window, "mMessage")->toPlainText(),
                        shown_picture(window), shown_buttons(window), screen_cursor(),
                        QGuiApplication::overrideCursor() != nullptr};
                if (while_shown)
                    while_shown();
                give_answer(window, answer);
                return window.result();
            });
        }
    }

    t_seen seen;

private:
    WindowScript m_windows;
};

struct t_answer_case
{
    const char *name;
    std::function<int()> show; // the window's result as an integer
    t_answer answer;
    int expected;
    const char *caption;
    const char *picture;
    QStringList buttons;
};

// Lets gtest print a failing case by its name.
void PrintTo(const t_answer_case &c, std::ostream *os)
{
    *os << c.name;
}

class MessageWindowAnswers : public ::testing::TestWithParam<t_answer_case>
{
};

const QString text = QStringLiteral("Line one\r\nLine two");

std::vector<t_answer_case> answer_cases()
{
    // Functions that return nothing are wrapped to return -1, matching the expected -1 in their
    // cases.
    const auto info = [] { show_information(text); return -1; };
    const auto message = [] { show_message(text); return -1; };
    const auto conf = [] { return int(confirm(text)); };
    const auto ync = [] { return ask_yes_no_cancel(QStringLiteral("Save Project"), text); };
    const auto error = [] { return int(show_error(text)); };
    const QStringList ok{QStringLiteral("&OK")};
    const QStringList ok_cancel{QStringLiteral("&OK"), QStringLiteral("Cancel")};
    const QStringList yes_no_cancel{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")};
    // From the table: confirm gives 1 for OK and 0 otherwise; yes/no/cancel gives 0, 1 and 2 for
    // yes, no and cancel, with the close box counting as cancel; error gives 1 for OK and 0 for
    // the close box.
    return {
        {"information_ok", info, t_answer::ok, -1, "Information", "info", ok},
        {"information_close_box", info, t_answer::close_box, -1, "Information", "info", ok},
        {"message_ok", message, t_answer::ok, -1, "Information", "info", ok},
        {"confirm_ok", conf, t_answer::ok, 1, "Confirm", "yes_no", ok_cancel},
        {"confirm_cancel", conf, t_answer::cancel, 0, "Confirm", "yes_no", ok_cancel},
        {"confirm_close_box", conf, t_answer::close_box, 0, "Confirm", "yes_no", ok_cancel},
        {"confirm_escape", conf, t_answer::escape, 0, "Confirm", "yes_no", ok_cancel},
        {"yes_no_cancel_yes", ync, t_answer::yes, 0, "Save Project", "yes_no", yes_no_cancel},
        {"yes_no_cancel_no", ync, t_answer::no, 1, "Save Project", "yes_no", yes_no_cancel},
        {"yes_no_cancel_cancel", ync, t_answer::cancel, 2, "Save Project", "yes_no", yes_no_cancel},
        {"yes_no_cancel_close_box", ync, t_answer::close_box, 2, "Save Project", "yes_no", yes_no_cancel},
        {"error_ok", error, t_answer::ok, 1, "Error", "error", ok},
        {"error_close_box", error, t_answer::close_box, 0, "Error", "error", ok},
    };
}

TEST_P(MessageWindowAnswers, AnswersCaptionPictureAndButtons)
{
    const t_answer_case &c = GetParam();
    t_answering_runner runner(c.answer);
    EXPECT_EQ(c.show(), c.expected);
    EXPECT_EQ(runner.seen.caption, QString::fromLatin1(c.caption));
    // The CR LF in the text comes out as a single newline in the window's memo.
    EXPECT_EQ(runner.seen.text, QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(runner.seen.picture, QString::fromLatin1(c.picture));
    EXPECT_EQ(runner.seen.buttons, c.buttons);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MessageWindowAnswers, ::testing::ValuesIn(answer_cases()),
                         named_by(&t_answer_case::name));

TEST(MessageWindow, EveryKindShowsThePasswordsOfTheLoggedInAccountsMasked)
{
    const t_typed_password_masks::t_entry typed = typed_password_masks().add(QStringLiteral("Open_sesame_7"));
    const QString echo = QStringLiteral("no access for OPEN_SES\r\name_7");
    const std::function<void()> kinds[] = {
        [&] { show_information(echo); },
        [&] { confirm(echo); },
        [&] { ask_yes_no_cancel(QStringLiteral("open_sesame_7"), echo); },
        [&] { show_error(echo); },
    };
    for (const std::function<void()> &show : kinds) {
        t_answering_runner runner(t_answer::close_box);
        show();
        EXPECT_EQ(runner.seen.text, QStringLiteral("no access for ********"));
        // The caption passed to ask_yes_no_cancel is the password itself in lower case, and the
        // check expects sesame not to appear in the shown caption in any letter case.
        EXPECT_FALSE(runner.seen.caption.contains(QStringLiteral("sesame"), Qt::CaseInsensitive))
            << runner.seen.caption.toStdString();
    }
}

TEST(MessageWindow, LayoutOfTheWindowAndItsRows)
{
    TMessageWindowForm window(TMessageWindowForm::t_kind::yes_no_cancel, QStringLiteral("Caption"),
                              QStringLiteral("text"));
    EXPECT_EQ(window.size(), QSize(533, 146));
    EXPECT_TRUE(child<QLabel>(window, "pnl_exe_title")->isHidden());
    EXPECT_EQ(child<QLabel>(window, "pnl_exe_title")->text(), QGuiApplication::applicationDisplayName());
    EXPECT_TRUE(child<QPlainTextEdit>(window, "mMessage")->isReadOnly());
    EXPECT_EQ(window.font().family(), QStringLiteral("Verdana"));
    EXPECT_TRUE(child<QPushButton>(window, "btnOk")->isDefault());
    EXPECT_EQ(child<QFrame>(window, "pnlModlaButtons")->width(), 280);
    EXPECT_EQ(child<QFrame>(window, "pnlModlaButtons1")->width(), 450);
    for (const char *name : {"btnOk1", "btnOk2", "btnCancel1"})
        EXPECT_EQ(child<QPushButton>(window, name)->width(), 130);
}

class MessageWindowCursor : public ::testing::Test
{
protected:
    // The fixture installs its own services so begin_busy and end_busy act on its counter;
    // TearDown ends any busy level still open so the override cursor does not outlive the test.
    void SetUp() override { set_ui_services(&services); }
    void TearDown() override
    {
        while (services.busy_count() > 0)
            services.end_busy();
        set_ui_services(nullptr);
    }
    t_qt_ui_services services;
};

TEST_F(MessageWindowCursor, ArrowWhileShownAndHourglassAfterwards)
{
    services.begin_busy();
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    t_answering_runner runner(t_answer::ok);
    show_information(QStringLiteral("busy"));
    // While the window is up the screen shows an arrow with no override cursor; afterwards the
    // wait cursor is back until end_busy.
    EXPECT_EQ(runner.seen.cursor, Qt::ArrowCursor);
    EXPECT_FALSE(runner.seen.override_cursor);

    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    services.end_busy();
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST_F(MessageWindowCursor, NestedWindowsPutBackTheHourglass)
{
    services.begin_busy();
    bool inner_shown = false;
    // The first call opens an inner window inside the outer one's modal loop; the flag stops the
    // inner window's own callback from opening a third, and the runner is set for two windows.
    t_answering_runner runner(t_answer::ok, [&] {
        if (inner_shown)
            return;
        inner_shown = true;
        show_information(QStringLiteral("inner")); // answered by the same runner
    }, 2);
    show_information(QStringLiteral("outer"));
    EXPECT_TRUE(inner_shown);
    // Once both windows close, the wait cursor is back rather than the arrow each window showed.
    EXPECT_EQ(screen_cursor(), Qt::WaitCursor);
    services.end_busy();
    EXPECT_EQ(screen_cursor(), Qt::ArrowCursor);
}

TEST_F(MessageWindowCursor, BusyCounterIsNotClamped)
{
    services.end_busy(); // one more end than begin: the count goes negative
    EXPECT_EQ(services.busy_count(), -1);
    // At -1 the screen still shows the wait cursor, so any nonzero count counts as busy; back at 0
    // it is an arrow.
    EXPECT_EQ(screen_cursor(), Qt::WaitCursor);
    services.begin_busy();
    EXPECT_EQ(services.busy_count(), 0);
    EXPECT_EQ(screen_cursor(), Qt::ArrowCursor);
    {
        t_busy_guard outer;
        t_busy_guard inner;
        // Each t_busy_guard adds one to the count for its scope; leaving the block brings it from
        // 2 back to 0 and removes the override cursor.
        EXPECT_EQ(services.busy_count(), 2);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(services.busy_count(), 0);
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

} // namespace
