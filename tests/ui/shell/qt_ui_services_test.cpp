/*
 * Exercises the Qt UI services through the t_ui_services interface and checks which windows each
 * request opens, what each returns when its window is answered or cancelled, and what it reports.
 * Each test queues window handlers in a WindowScript before making its calls, and the handlers are
 * consumed in the order the windows appear. ReportingServices bundles the services with the script
 * and a log, so a test can compare the error window texts with the logged lines. cancel_windows
 * queues close-box answers and records each window's caption or class name, which lets one test
 * check several dialogs in a single expectation.
 */
#include "find_child.h"
#include "user_input.h"
#include "window_png.h"
#include "window_script.h"
#include "protocol/soap_records.h"
#include "ui/common/message_window.h"
#include "ui/shell/qt_ui_services.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The UI services with their windows answered at once: the error windows' texts and the
// logged lines are kept.
class ReportingServices
{
public:
    ReportingServices()
    {
        // The callback appends every logged line, so a test can compare the whole log with the
        // error windows' texts in one expectation.
        services.set_log_callback([this](const QString &text) { log << text; });
    }

    t_qt_ui_services services;
    WindowScript windows;
    // The reference binds to the script's message list, so it must stay declared after windows; it
    // lives as long as the ReportingServices object.
    const QStringList &errors = windows.messages;
    QStringList log;
};

// Each of the next count windows is closed with its close box, its caption (or its class name)
// kept.
void cancel_windows(WindowScript &windows, QStringList &shown, int count, bool class_names = false)
{
    // Each pass queues one handler, so count must match the number of dialogs the test then opens.
    // The handler captures shown by reference, so the list must outlive those windows.
    for (int i = 0; i < count; ++i) {
        windows.then<QDialog>([&shown, class_names](QDialog &dialog) {
            shown << (class_names ? QString::fromLatin1(dialog.metaObject()->className()) : dialog.windowTitle());
            return int(QDialog::Rejected);
        });
    }
}

TEST(QtUiServices, MessageWindowsAnswerThroughTheInterface)
{
    t_qt_ui_services services;
    t_ui_services &ui = services;
    QStringList captions;
    WindowScript windows;
    // Four handlers are queued, one for each of the four calls below, and the captions come back
    // in call order.
    for (int i = 0; i < 4; ++i) {
        windows.then<TMessageWindowForm>([&](TMessageWindowForm &window) {
            captions << window.windowTitle();
            // A visible yes/no/cancel panel has its own OK button, btnOk2; clicking it makes the
            // three-way question return 1, as checked below.
            const bool yes_no = child<QFrame>(window, "pnlYesNoCancel")->isVisible();
            child<QPushButton>(window, yes_no ? "btnOk2" : "btnOk")->click();
            return window.result();
        });
    }
    ui.show_message(QStringLiteral("non timeout error occured boom"));
    EXPECT_TRUE(ui.confirm(QStringLiteral("Logout all accounts?")));
    EXPECT_EQ(ui.ask_yes_no_cancel(QStringLiteral("Save"), QStringLiteral("Save changes?")), 1);
    EXPECT_TRUE(ui.show_error(QStringLiteral("Internal Error")));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Information"), QStringLiteral("Confirm"),
                                     QStringLiteral("Save"), QStringLiteral("Error")}));
}

// The same three requests are made with no frames registered and then with frames registered, and
// the error list must not grow between the two.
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
    const QStringList missing = {QStringLiteral("Internal Error: no editor for Tfr_generic_edit"),
                                 QStringLiteral("Internal Error: no explorer window"),
                                 QStringLiteral("Internal Error: no editor for Tfr_generic_edit")};
    EXPECT_EQ(errors, missing);
    EXPECT_EQ(log, missing);

    QStringList calls;
    // Builds the pair of callbacks for one frame name. The editor callback records the name, the
    // frame class and the cascade count of the bounds; the new-item callback records itself and
    // returns true, so new_item_dialog returns true.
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
    // The trailing 1 is what default_editor_rect reports from cascades(), and the board request
    // goes only to the board frame's callback.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("editor board Tfr_board_edit 1"),
                                  QStringLiteral("new generic Tfr_generic_edit"), QStringLiteral("explorer")}));
    // Errors still equals the three lines from the unregistered requests, so the registered
    // requests added none.
    EXPECT_EQ(errors, missing) << "registered windows open without an error";
}

TEST(QtUiServices, AccountRequestsOpenTheirWindowsAndACancelGivesNothingBack)
{
    t_qt_ui_services services;
    t_ui_services &ui = services;
    QStringList captions;
    WindowScript windows;
    // Five close-box answers are queued, one per account dialog below, in the order they are
    // called.
    cancel_windows(windows, captions, 5);

    t_registration_request registration;
    t_password_recovery_request recovery;
    QString email = QStringLiteral("alice@example.org");
    QString password = QStringLiteral("unchanged");
    // A temporary request suffices because a cancelled login leaves nothing to read back.
    EXPECT_FALSE(ui.login_dialog(t_login_request{}));
    EXPECT_FALSE(ui.registration_dialog(registration));
    EXPECT_FALSE(ui.password_recovery_dialog(recovery));
    EXPECT_FALSE(ui.edit_email_dialog(email));
    EXPECT_FALSE(ui.edit_password_dialog(password));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Login or register with nuvel server"),
                                     QStringLiteral("Registration"), QStringLiteral("Password Recovery"),
                                     QStringLiteral("Modify E-Mail Address"), QStringLiteral("Modify Password")}));
    // After a cancel, the request objects and both in/out strings keep what they held before the
    // call.
    EXPECT_TRUE(registration.user_name.isEmpty());
    EXPECT_TRUE(recovery.user_name.isEmpty() && recovery.email.isEmpty());
    EXPECT_EQ(email, QStringLiteral("alice@example.org"));
    EXPECT_EQ(password, QStringLiteral("unchanged"));
}

TEST(QtUiServices, ProjectWindowsOpenAndCancelledChangeNothing)
{
    ReportingServices reporting;
    t_ui_services &ui = reporting.services;
    QStringList captions;
    cancel_windows(reporting.windows, captions, 4);

    // The title request carries its initial title, which must still be there after the cancel.
    t_project_title_request title{nullptr, QStringLiteral("blink"), QStringLiteral("\\"), nullptr};
    QString port = QStringLiteral("/dev/ttyACM0");
    t_soap_target target;
    t_build_options_request target_request;
    // The target request points at both the target and its defined build, while the project
    // request points only at a separate defined build.
    target_request.target = &target;
    target_request.defined_build = target.defined_build.get();
    t_build_options_request project_request;
    t_soap_defined_build project_options;
    project_request.defined_build = &project_options;
    EXPECT_FALSE(ui.project_title_dialog(title));
    EXPECT_FALSE(ui.select_com_port(port));
    ui.edit_target_dialog(target_request);
    ui.project_build_options_dialog(project_request);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Project Title"), QStringLiteral("Select Com Port"),
                                     QStringLiteral("Edit Target"), QStringLiteral("Project Build Options")}));
    // An empty error list shows that all four windows opened without an internal error window.
    EXPECT_TRUE(reporting.errors.isEmpty()) << reporting.errors.join('\n').toStdString();
    EXPECT_EQ(title.title, QStringLiteral("blink"));
    EXPECT_EQ(port, QStringLiteral("/dev/ttyACM0")) << "a cancelled choice keeps the port";
    // Cancelling Edit Target must leave the target unmarked.
    EXPECT_FALSE(target.is_modified);
}

TEST(QtUiServices, TheChooserAndTheServerFileDialogsOpenTheirWindows)
{
    t_qt_ui_services services;
    t_ui_services &ui = services;
    QStringList shown;
    WindowScript windows;
    // Class names are recorded here instead of captions, and the test compares them directly.
    cancel_windows(windows, shown, 3, true);
    t_chosen_items chosen;
    EXPECT_FALSE(ui.choose_from_list(nullptr, chosen)) << "a cancelled choice";
    EXPECT_EQ(chosen.selected, nullptr);
    EXPECT_TRUE(chosen.rows.empty());
    // The dialog objects report a cancel as false from execute.
    EXPECT_FALSE(ui.create_save_as_dialog(nullptr, {})->execute(QStringLiteral("blink\\main.c")));
    EXPECT_FALSE(ui.create_select_file_dialog(nullptr)->execute(QStringLiteral("blink\\")));
    EXPECT_EQ(shown, (QStringList{"Tfrm_class_list_with_tools_choice", "Tfrm_save_as_dlg", "Tfrm_select_file_dlg"}));
}

TEST(QtUiServices, LinesLoggedBeforeTheLogExistsReachIt)
{
    t_qt_ui_services services;
    WindowScript windows; // the error window is answered with OK
    // The error is logged before any log callback is set.
    services.open_explorer(nullptr); // the main window asks for its first explorer while it is made
    QStringList log;
    services.set_log_callback([&](const QString &text) { log << text; });
    // The early line is handed to the callback once it is set, so nothing logged during start-up
    // is lost.
    EXPECT_EQ(log, QStringList{QStringLiteral("Internal Error: no explorer window")});
}

TEST(QtUiServices, TheSaveFileDialogProposesANameAndAddsTheDefaultExtension)
{
    t_qt_ui_services services;
    t_ui_services &ui = services;
    QTemporaryDir folder;
    // The dialog opens in this temporary folder, which makes the expected full path below
    // predictable.
    const CurrentFolder opened_in(folder.path()); // where the dialog opens
    QString typed = QStringLiteral("blink");
    WindowScript windows;
    // Each call queues one handler for one save dialog, so answer() must run before every
    // choose_file_to_save.
    const auto answer = [&] {
        windows.then<QFileDialog>([&](QFileDialog &files) {
            EXPECT_EQ(files.objectName(), QStringLiteral("save_file_dialog"));
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(files.defaultSuffix(), QStringLiteral("elf"));
            EXPECT_EQ(files.nameFilters(), QStringList{QStringLiteral("All files (*)")});
            // The proposed name already carries the default suffix, for example blink.elf for the
            // name blink.elf and the suffix elf.
            EXPECT_TRUE(files.selectedFiles().value(0).endsWith(QStringLiteral("/blink.elf")))
                << files.selectedFiles().value(0).toStdString();
            save_window_png(files, QStringLiteral("save_file_dialog"));
            // With nothing to type, the window is closed and choose_file_to_save returns an empty
            // string.
            if (typed.isEmpty())
                return int(QDialog::Rejected); // the close box
            // Only blink is typed; the dialog adds the default suffix, giving blink.elf in the
            // opened folder.
            choose_file(files, typed);
            return files.result();
        });
    };
    answer();
    EXPECT_EQ(ui.choose_file_to_save(QStringLiteral("blink.elf"), QStringLiteral("elf")),
              folder.filePath(QStringLiteral("blink.elf")));
    typed.clear();
    answer();
    EXPECT_EQ(ui.choose_file_to_save(QStringLiteral("blink.elf"), QStringLiteral("elf")), QString());
}

} // namespace
