/*
 * Checks the exception window and the path exceptions take to it. The first two tests read the
 * window's caption, label, buttons and memo inside its modal loop through WindowScript, one
 * showing it via the UI services and one via show_exception_dialog with a password typed in. The
 * last runs the separate probe program as a child process and reads the report it prints.
 */
#include "find_child.h"
#include "model/typed_password_masks.h"
#include "ui/common/exception_window.h"
#include "ui/shell/qt_ui_services.h"
#include "window_script.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ExceptionWindow, FixedTextOnlyAndCancelCloses)
{
    QString caption;
    bool ok_hidden = false, cancel_shown = false, memo_hidden = false;
    QString label;
    WindowScript windows;
    // The handler runs inside the window's modal loop, so every field is read there before Cancel
    // closes it; its result becomes the modal call's return.
    windows.then<Tfrm_exception>([&](Tfrm_exception &window) {
        caption = window.windowTitle();
        ok_hidden = child<QPushButton>(window, "btnOk")->isHidden();
        cancel_shown = child<QPushButton>(window, "btnCancel")->isVisible();
        memo_hidden = !child<QPlainTextEdit>(window, "m_stack_trace")->isVisible();
        label = child<QLabel>(window, "Label1")->text();
        child<QPushButton>(window, "btnCancel")->click();
        return window.result();
    });

    t_qt_ui_services services;
    QStringList log;
    services.set_log_callback([&](const QString &text) { log << text; });
    services.show_exception(QStringLiteral("list index out of bounds"));

    EXPECT_EQ(caption, QStringLiteral("System Error"));
    EXPECT_EQ(label, QStringLiteral("Error: Please save your work and restart."));
    EXPECT_TRUE(ok_hidden);
    EXPECT_TRUE(cancel_shown);
    EXPECT_TRUE(memo_hidden); // the exception's own text is not displayed...
    EXPECT_EQ(log, QStringList{QStringLiteral("list index out of bounds")}); // ...but logged
}

TEST(ExceptionWindow, KeepsThePasswordsOfTheLoggedInAccountsMasked)
{
    const t_typed_password_masks::t_entry typed = typed_password_masks().add(QStringLiteral("Open_sesame_7"));
    QString kept;
    WindowScript windows;
    windows.then<Tfrm_exception>([&](Tfrm_exception &window) {
        kept = child<QPlainTextEdit>(window, "m_stack_trace")->toPlainText();
        child<QPushButton>(window, "btnCancel")->click();
        return window.result();
    });
    show_exception_dialog(QStringLiteral("cannot read OPEN_SESAME_7"));
    // The upper-case copy of the password is masked too, so matching ignores case.
    EXPECT_EQ(kept, QStringLiteral("cannot read ********"));
}

TEST(ExceptionWindow, ExceptionsFromEventHandlersNeverEndTheProgram)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    // UI_EXCEPTION_PROBE is a string macro naming the probe program; the offscreen platform lets
    // it run with no display.
    probe.start(QStringLiteral(UI_EXCEPTION_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << out.toStdString()
                                   << probe.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("log: probe failure from an event handler")));
    EXPECT_TRUE(out.contains(QStringLiteral("log: probe failure from a timer")));
    EXPECT_TRUE(out.contains(QStringLiteral("log: Unknown exception")));
    // One window per throw: the thrown int reaches the log as Unknown exception, and the probe
    // closes each window with its Cancel button.
    EXPECT_EQ(out.count(QStringLiteral("window: System Error")), 3);
    EXPECT_TRUE(out.contains(QStringLiteral("survived")));
}

} // namespace
