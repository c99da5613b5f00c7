/*
 * Checks the Qt UI services through the t_ui_services interface while a t_modal_runner_scope takes
 * over each modal dialog. Message windows answer through their own buttons. Item and explorer
 * requests reach only the frames registered with frames(). The account windows that are not built
 * yet report an error and answer false. Lines logged before a log callback exists reach it once
 * one is set.
 */
#include "find_child.h"
#include "ui/message_window.h"
#include "ui/modal_runner.h"
#include "ui/qt_ui_services.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The UI services with their windows answered at once: the error windows' texts and the
// logged lines are kept.
class ReportingServices
{
public:
    // The callback is set at construction, so every line the services log is kept beside the error
    // windows' texts.
    ReportingServices()
    {
        services.set_log_callback([this](const QString &text) { log << text; });
    }

    t_qt_ui_services services;
    QStringList errors;
    QStringList log;

private:
    // While this scope lives, each modal dialog the services raise comes here instead of opening.
    // The text of its mMessage box is kept and Accepted is answered, so error windows end at once.
    t_modal_runner_scope m_runner{[this](QDialog &dialog) {
        errors << child<QPlainTextEdit>(dialog, "mMessage")->toPlainText();
        return int(QDialog::Accepted);
    }};
};

TEST(QtUiServices, MessageWindowsAnswerThroughTheInterface)
{
    t_qt_ui_services services;
    t_ui_services &ui = services;
    QStringList captions;
    // Here the dialog really runs. The zero-delay timer fires inside exec()'s own event loop. It
    // clicks btnOk2 when the yes/no/cancel panel shows, else btnOk.
    t_modal_runner_scope runner([&](QDialog &dialog) {
        auto &window = dynamic_cast<TMessageWindowForm &>(dialog);
        captions << window.windowTitle();
        QTimer::singleShot(0, &dialog, [&window] {
            const bool yes_no = child<QFrame>(window, "pnlYesNoCancel")->isVisible();
            child<QPushButton>(window, yes_no ? "btnOk2" : "btnOk")->click();
        });
        return dialog.exec();
    });
    ui.show_message(QStringLiteral("non timeout error occured boom"));
    EXPECT_TRUE(ui.confirm(QStringLiteral("Logout all accounts?")));
    // Clicking btnOk2 in the yes/no/cancel panel answers 1. This caption is the title passed in,
    // while the other three captions come from the kind of window.
    EXPECT_EQ(ui.ask_yes_no_cancel(QStringLiteral("Save"), QStringLiteral("Save changes?")), 1);
    EXPECT_TRUE(ui.show_error(QStringLiteral("Internal Error")));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Information"), QStringLiteral("Confirm"),
                                     QStringLiteral("Save"), QStringLiteral("Error")}));
}

TEST(QtUiServices, ItemWindowsGoToTheRegisteredFrames)
{
    ReportingServices reporting;
    t_qt_ui_services &services = reporting.services;
    const QStringList &errors = reporting.errors;
    const QStringList &log = reporting.log;

    // Nothing registered: nothing opens and no item is saved, and each request says so.
    services.open_item_editor(nullptr, nullptr, QStringLiteral("Tfr_generic_edit"), {}, {},
                              default_editor_rect);
    services.open_explorer(nullptr);
    EXPECT_FALSE(services.new_item_dialog(nullptr, nullptr, QStringLiteral("Tfr_generic_edit"), {}));
    // Each failed request gives one line, shown in an error window and logged with the same text,
    // so errors and log match one for one; new_item_dialog also answers false.
    const QStringList missing = {QStringLiteral("Internal Error: no editor for Tfr_generic_edit"),
                                 QStringLiteral("Internal Error: no explorer window"),
                                 QStringLiteral("Internal Error: no editor for Tfr_generic_edit")};
    EXPECT_EQ(errors, missing);
    EXPECT_EQ(log, missing);

    QStringList calls;
    // Builds the editor and new-item callbacks for one registration. Each records the
    // registration's name, the frame class the request carried and, for editors, the bounds'
    // cascades() count.
    const auto windows = [&calls](const QString &name) {
        return t_edit_frame_windows{[&calls, name](const t_item_window_request &request) {
                                        calls << QStringLiteral("editor %1 %2 %3")
                                                     .arg(name, request.frame_class)
                                                     .arg(request.bounds.cascades());
                                    },
                                    [&calls, name](const t_item_window_request &request) {
                                        calls << QStringLiteral("new %1 %2").arg(name, request.frame_class);
                                        return true;
                                    }};
    };
    services.frames().add(QStringLiteral("Tfr_board_edit"), windows(QStringLiteral("board")));
    services.frames().add(QStringLiteral("Tfr_generic_edit"), windows(QStringLiteral("generic")));
    services.frames().set_explorer([&](t_list_able *) { calls << QStringLiteral("explorer"); });

    services.open_item_editor(nullptr, nullptr, QStringLiteral("Tfr_board_edit"), {}, {},
                              default_editor_rect);
    EXPECT_TRUE(services.new_item_dialog(nullptr, nullptr, QStringLiteral("Tfr_generic_edit"), {}));
    services.open_explorer(nullptr);
    // The editor opened with default_editor_rect gives a cascade count of 1. Each request reaches
    // the registration filed under its frame class.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("editor board Tfr_board_edit 1"),
                                  QStringLiteral("new generic Tfr_generic_edit"), QStringLiteral("explorer")}));
    EXPECT_EQ(errors, missing) << "registered windows open without an error";
}

TEST(QtUiServices, AccountWindowsNotBuiltYetSaySoAndAnswerCancelled)
{
    ReportingServices reporting;
    t_ui_services &ui = reporting.services;

    t_registration_request registration;
    t_password_recovery_request recovery;
    QString email = QStringLiteral("alice@example.org");
    QString password;
    // Each account window answers false, as a cancelled dialog would, and reports its own
    // missing-window line once.
    EXPECT_FALSE(ui.login_dialog(t_login_request{}));
    EXPECT_FALSE(ui.registration_dialog(registration));
    EXPECT_FALSE(ui.password_recovery_dialog(recovery));
    EXPECT_FALSE(ui.edit_email_dialog(email));
    EXPECT_FALSE(ui.edit_password_dialog(password));
    const QStringList missing = {QStringLiteral("Internal Error: the login window is not built yet"),
                                 QStringLiteral("Internal Error: the registration window is not built yet"),
                                 QStringLiteral("Internal Error: the password recovery window is not built yet"),
                                 QStringLiteral("Internal Error: the e-mail address window is not built yet"),
                                 QStringLiteral("Internal Error: the password window is not built yet")};
    EXPECT_EQ(reporting.errors, missing);
    EXPECT_EQ(reporting.log, missing);
    EXPECT_EQ(email, QStringLiteral("alice@example.org")) << "a cancelled change gives nothing back";
}

TEST(QtUiServices, LinesLoggedBeforeTheLogExistsReachIt)
{
    t_qt_ui_services services;
    // Answers the error window that open_explorer raises before any log callback exists.
    t_modal_runner_scope runner([](QDialog &) { return int(QDialog::Accepted); });
    services.open_explorer(nullptr); // the main window asks for its first explorer while it is made
    QStringList log;
    services.set_log_callback([&](const QString &text) { log << text; });
    // The line logged with no callback set is kept and handed over as soon as set_log_callback
    // installs one.
    EXPECT_EQ(log, QStringList{QStringLiteral("Internal Error: no explorer window")});
}

} // namespace
