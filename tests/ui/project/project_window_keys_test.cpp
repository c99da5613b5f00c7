// The project window's keys pressed as the user presses them: real key events to the widget
// that has the focus (the editor, or a part of any tab), each reaching its command; Esc
// stopping a build from the editor.
#include "project_window_fixture.h"

#include "fake_tool.h"
#include "left_behind.h"
#include "user_input.h"

#include "project/bootloader_library.h"
#include "protocol/soap_records.h"
#include "ui/source/frame_find_replace.h"
#include "ui/views/frame_tree_and_list.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <signal.h>

namespace {

// Each test starts from a new project made from the C_PC_HELLO template, titled keys, with one
// PC_HOST target added through the targets panel and an editor open on its current page; window
// and target point at those for the whole test.
class ProjectWindowKeys : public ProjectWindowRoad
{
protected:
    void SetUp() override
    {
        ProjectWindowRoad::SetUp();
        // open_new returns nullptr after reporting the error texts when no window appeared, so the
        // ASSERT ends the setup before anything dereferences it.
        window = open_new(QStringLiteral("C_PC_HELLO"), QStringLiteral("keys"));
        ASSERT_NE(window, nullptr);
        // The board answer is set before add_target_in triggers ac_add_target, the same way
        // open_new sets the template before new_project.
        choose({QStringLiteral("PC_HOST")});
        target = add_target_in(*window);
        ASSERT_NE(target, nullptr);
        // The tests dereference editor() without checking, so a page without a QsciScintilla must
        // stop here.
        ASSERT_NE(editor(), nullptr);
    }

    // Looked up anew on every call because Ctrl+N and Ctrl+F4 change the current page; nullptr
    // when no page is current.
    QsciScintilla *editor() const
    {
        QWidget *page = window->source_pages()->get_current_client();
        return page ? page->findChild<QsciScintilla *>() : nullptr;
    }

    // How many times the command ran while the key was pressed with the focus in the widget.
    int runs(const char *command, QWidget &focus, const QKeySequence &key)
    {
        // update_actions runs first so the action's enabled state matches the project before the
        // key arrives, as trigger and enabled do.
        window->update_actions();
        QAction *action = child<QAction>(*window, command);
        // -1 tells a missing action apart from a key that reached nothing (0) or ran the command
        // twice (2).
        if (!action)
            return -1;
        int count = 0;
        // Counting triggered signals rather than effects also catches a key bound to the command
        // twice.
        const QMetaObject::Connection counting = QObject::connect(action, &QAction::triggered, [&count] { ++count; });
        focus.setFocus();
        press_key(focus, key);
        // Needed before returning because the lambda holds a reference to the local count while
        // the action lives on.
        QObject::disconnect(counting);
        return count;
    }

    // Brings the tab that shows the page forward with a click on its tab.
    static void click_tab(QTabWidget &tabs, const QString &caption)
    {
        // Found by caption rather than index, so the order of tabs does not matter; the click on
        // the tab's centre switches pages as a user would.
        for (int i = 0; i < tabs.count(); ++i) {
            if (tabs.tabText(i) == caption) {
                QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(i).center());
                // An ASSERT in a void helper only leaves the helper; the calling test goes on.
                ASSERT_EQ(tabs.currentIndex(), i) << caption.toStdString();
                return;
            }
        }
        ADD_FAILURE() << "no tab " << caption.toStdString();
    }

    // The target as the F10 rule wants it: built, with an EEPROM output and a port.
    void make_eeprom_uploadable()
    {
        // Set directly instead of through a build; the EEPROM output is appended only when
        // missing, so repeated calls add no duplicates.
        target->is_built_ok = true;
        target->upload_port = QStringLiteral("ttyQBXKEYS0");
        if (!window->project()->has_output_memory(*target, QStringLiteral("EEPROM")))
            target->array_target_output_content->append().output_memory = om_eeprom;
    }

    Tfrm_project_window *window = nullptr;
    t_soap_target *target = nullptr;
};

} // namespace

// The cases run in order on one window, so each sees what earlier ones left: Ctrl+F4 closes the
// second.c page that Ctrl+N opened.
TEST_F(ProjectWindowKeys, EveryKeyOfTheWindowReachesItsCommandFromTheEditor)
{
    QsciScintilla &text = *editor();
    // Ctrl+End then Return adds a line break at the end of the text, enough to mark the file
    // modified for the save keys.
    const auto type = [&text] { // a line at the end: the file changes, the program stays
        text.setFocus();
        QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&text, Qt::Key_Return);
    };
    struct Case
    {
        const char *key;
        const char *command;
        // Left empty when the command applies as things stand.
        std::function<void()> before; // what makes the command apply
        std::function<void()> after = {};
    };
    const Case cases[] = {
        {"Ctrl+S", "ac_save_file", type},
        {"Ctrl+Shift+S", "ac_save_project", type},
        {"F6", "ac_compile_file", {}},
        {"Ctrl+Alt+P", "ac_pre_process_file", {}},
        {"Ctrl+F9", "ac_build_target1", {}},
        {"Shift+F9", "ac_target_link_only1", {}},
        {"Ctrl+Shift+F9", "ac_build_all_targets1", {}},
        {"F9", "ac_run", {},
         [this] {
             // The text from the template's program in the output shows F9 really ran it, not only
             // that the action fired.
             const QString lines = window->output()->all_lines().join('\n');
             EXPECT_TRUE(lines.contains(QStringLiteral("Hello from the build server"))) << lines.toStdString();
         }},
        {"Esc", "ac_stop", {}},
        {"F10", "ac_upload_eeprom", [this] { make_eeprom_uploadable(); }},
        {"Ctrl+F", "ac_find", {}},
        {"F3", "ac_find_next",
         [this] { child<QComboBox>(*window, "cb_find")->setEditText(QStringLiteral("printf")); }},
        {"Ctrl+N", "ac_create_new_file",
         [this] {
             // The template and the file name are scripted before Ctrl+N, so the new file becomes
             // keys\second.c.
             choose({QStringLiteral("C_FILE")});
             save_as(QStringLiteral("keys\\second.c"));
         }},
        {"Ctrl+F4", "ac_close_file", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // before may move the focus (type does); runs sets the focus on the editor again anyway.
        if (c.before)
            c.before();
        // Fetched each round because Ctrl+N and Ctrl+F4 replace the current page.
        ASSERT_NE(editor(), nullptr);
        // QKeySequence parses the portable text form, so "Esc" or "Ctrl+Shift+F9" becomes the key
        // with its modifiers.
        EXPECT_EQ(runs(c.command, *editor(), QKeySequence(QString::fromLatin1(c.key))), 1);
        if (c.after)
            c.after();
    }
    EXPECT_TRUE(target->is_built_ok) << window->output()->all_lines().join('\n').toStdString();
    // Closing second.c's page leaves the file in the project, so both main.c and second.c remain.
    EXPECT_EQ(window->project()->array_source->length(), 2) << "Ctrl+N made second.c";
    EXPECT_EQ(window->source_pages()->get_current_file()->name, QStringLiteral("main.c"))
        << "Ctrl+F4 closed second.c's page";
}

// The steps share one editor: the text set for the Esc check is the text the clipboard keys later
// copy.
TEST_F(ProjectWindowKeys, EscFindAndTheTabKeysLandWhereTheyBelong)
{
    // Esc from the editor stops (here: nothing runs, so it beeps) and leaves the text alone.
    editor()->setText(QStringLiteral("abc"));
    // Counted relative to beeps already made during setup.
    const int beeps = ui.count("beep");
    // Qt::Key_Escape converts to a one-key QKeySequence.
    EXPECT_EQ(runs("ac_stop", *editor(), Qt::Key_Escape), 1);
    EXPECT_EQ(ui.count("beep"), beeps + 1);
    EXPECT_EQ(editor()->text(), QStringLiteral("abc"));

    // Ctrl+F puts the focus in the search text on the Search tab.
    EXPECT_EQ(runs("ac_find", *editor(), QKeySequence(QStringLiteral("Ctrl+F"))), 1);
    EXPECT_EQ(window->bottom_tabs()->tabText(window->bottom_tabs()->currentIndex()), QStringLiteral("Search"));
    // Ctrl+F moved the focus to cb_find, which is why the focus is set back on the editor before
    // the clipboard keys.
    EXPECT_EQ(QApplication::focusWidget(), child<QComboBox>(*window, "cb_find"));

    // The editor's clipboard keys.
    editor()->setFocus();
    // Ctrl+A selects "abc" for Ctrl+C; Ctrl+X then empties the editor and each Ctrl+V pastes "abc"
    // once, giving "abcabc".
    press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+A")));
    press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+X")));
    EXPECT_TRUE(editor()->text().isEmpty());
    press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+V")));
    press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+V")));
    EXPECT_EQ(editor()->text(), QStringLiteral("abcabc"));

    // Ctrl+Tab goes to the next page.
    choose({QStringLiteral("C_FILE")});
    // Scripted before Ctrl+N, which then opens second.c as the current page, as the ASSERT checks
    // before Ctrl+Tab.
    save_as(QStringLiteral("keys\\second.c"));
    EXPECT_EQ(runs("ac_create_new_file", *editor(), QKeySequence(QStringLiteral("Ctrl+N"))), 1);
    ASSERT_EQ(window->source_pages()->get_current_file()->name, QStringLiteral("second.c"));
    editor()->setFocus();
    // From second.c, Ctrl+Tab is expected to reach main.c, the only other page.
    press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+Tab")));
    EXPECT_EQ(window->source_pages()->get_current_file()->name, QStringLiteral("main.c"));
}

// For each tab the focus sits in a widget of that tab, and Esc, F10, Ctrl+F9 and F9 must still
// reach the window's commands.
TEST_F(ProjectWindowKeys, RunStopAndUploadReachTheTargetsPanelFromEveryTab)
{
    // The first place's F10 needs the target uploadable before the loop's own call.
    make_eeprom_uploadable();
    struct Place
    {
        const char *tab;
        bool bottom;
        std::function<QWidget *()> focus;
    };
    // bottom picks pc_bottom over pg_left; the Nuvel tree is looked up under window->browser(),
    // not the window itself.
    const Place places[] = {
        {"Targets", false, [this] { return child<QTreeWidget>(*window, "tv_projects"); }},
        {"Source", false, [this] { return child<QTreeWidget>(*window, "tv_project_inspector"); }},
        {"Libraries", false, [this] { return child<QTreeWidget>(*window, "lv_include"); }},
        {"Output", true, [this] { return child<QTreeWidget>(*window, "tv_output"); }},
        {"Nuvel", true, [this] { return child<QTreeWidget>(*window->browser(), "tv_class"); }},
        {"Search", true, [this] { return child<QComboBox>(*window, "cb_find"); }},
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.tab);
        click_tab(*child<QTabWidget>(*window, place.bottom ? "pc_bottom" : "pg_left"), QString::fromLatin1(place.tab));
        QWidget *focus = place.focus();
        ASSERT_NE(focus, nullptr);
        // A hidden widget gets no key events, so the tab click must have shown its page.
        ASSERT_TRUE(focus->isVisible());
        const int beeps = ui.count("beep");
        EXPECT_EQ(runs("ac_stop", *focus, Qt::Key_Escape), 1);
        EXPECT_EQ(ui.count("beep"), beeps + 1) << "Stop with nothing running beeps";
        make_eeprom_uploadable(); // a build replaces the outputs
        EXPECT_EQ(runs("ac_upload_eeprom", *focus, Qt::Key_F10), 1);
        EXPECT_EQ(runs("ac_build_target1", *focus, QKeySequence(QStringLiteral("Ctrl+F9"))), 1);
        // F9 follows Ctrl+F9 so it runs what that build made.
        EXPECT_EQ(runs("ac_run", *focus, Qt::Key_F9), 1);
    }
}

// A second target gives Ctrl+Shift+F9 a step after the first compile; Esc during the build must
// keep that step from running.
TEST_F(ProjectWindowKeys, EscPressedInTheEditorDuringABuildStopsIt)
{
    choose({QStringLiteral("UNO_LIKE")});
    t_soap_target *second = add_target_in(*window);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, target);
    QStringList compiled;
    // Collects the file names passed to exec_compile_file into compiled.
    record_file_names("exec_compile_file", compiled);
    // Esc is pressed in the editor while the build processes window messages between its steps.
    editor()->setFocus();
    // Shortcuts fire only in the active window, so the test stops if it cannot be activated.
    ASSERT_TRUE(activate_window(*window));
    int pressed = 0;
    // A zero-delay timer fires on the next pass of the event loop, which comes while the build
    // processes messages, so Esc arrives mid-build.
    QTimer::singleShot(0, window, [this, &pressed] {
        ++pressed;
        press_key(*editor(), Qt::Key_Escape);
    });
    press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+Shift+F9")));
    // Exactly one press shows the timer fired once during the build.
    EXPECT_EQ(pressed, 1);
    // At most one file: the first target's compile may already have started when Esc arrived.
    EXPECT_LE(compiled.size(), 1) << "the second target was never compiled: " << compiled.join(',').toStdString();
    EXPECT_FALSE(second->is_built_ok);
}

TEST_F(ProjectWindowKeys, EscStopsAnEepromUploadWhoseToolDoesNotEnd)
{
    // Upload "EEPROM" through the bootloader library to a board whose tool never ends: it tells
    // its process id and waits for good.
    bootloader_library::set_file(QStringLiteral(BOOTLOADERS_LIBRARY_FILE));
    choose({QStringLiteral("UNO_LIKE")});
    t_soap_target *uno = add_target_in(*window);
    ASSERT_NE(uno, nullptr);
    uno->is_built_ok = true;
    uno->upload_port = QStringLiteral("ttyQBXKEYS0");
    t_soap_target_output_content &eeprom = uno->array_target_output_content->append();
    eeprom.output_memory = om_eeprom;
    eeprom.content = QStringLiteral("1,2,3");
    // The tool script writes its process id here so the test can press Esc once it runs and later
    // check it is gone.
    const QString pid_file = home.path() + QStringLiteral("/tool.pid");
    write_tool_script(client.path_execute + QStringLiteral("/programmers/avrdude"), QStringLiteral("avrdude"),
                      read_own_pid + "\necho $pid > '" + pid_file.toUtf8() + "'\nexec sleep 300");

    // The window's timers run while the tool does; a tick after the one that saw the tool
    // running presses Esc in the editor.
    int ticks = 0;
    // Stays 0 until the pid file can be read, meaning the tool has not been seen yet.
    int tool = 0;
    bool escaped = false;
    QTimer watch;
    // Tied to window as context; it reads the pid file until a non-zero id appears, then on the
    // next tick presses Esc exactly once.
    QObject::connect(&watch, &QTimer::timeout, window, [&] {
        ++ticks;
        if (tool != 0) {
            if (!escaped) {
                escaped = true;
                press_key(*editor(), Qt::Key_Escape);
            }
            return;
        }
        QFile written(pid_file);
        // Opening fails until the script has written the file; an empty or partial read gives
        // toInt 0, so polling continues.
        if (written.open(QIODevice::ReadOnly))
            tool = written.readAll().trimmed().toInt();
    });
    watch.start(20);
    window->update_actions();
    editor()->setFocus();
    ASSERT_TRUE(activate_window(*window));
    // F10 returns only after the upload ends, so the ticks run inside this call while the tool
    // runs.
    press_key(*editor(), Qt::Key_F10);
    watch.stop();
    // Clears the library file set at the start of the test.
    bootloader_library::set_file({});

    ASSERT_GT(tool, 0) << "the tool ran: " << window->output()->all_lines().join('\n').toStdString();
    // Signal 0 only checks whether the process exists; a non-zero result means it no longer does.
    EXPECT_NE(::kill(tool, 0), 0) << "the tool is gone";
    EXPECT_TRUE(escaped);
    // At least two ticks: one to see the pid, one to press Esc.
    EXPECT_GE(ticks, 2) << "the window worked while the tool ran";
    // The first output item marked as failure and exit code -1 show the upload ended by being
    // stopped, not by the tool.
    EXPECT_EQ(Tfr_output::mark(window->output()->tree()->topLevelItem(0)), Tfr_output::t_mark::failure);
    EXPECT_TRUE(window->output()->all_lines().contains(QStringLiteral("Exit code: -1")));
    EXPECT_FALSE(window->project()->is_busy());
    EXPECT_FALSE(window->project()->is_executing());
}

// A second window from BASIC_HELLO; window is reassigned so editor() and runs act on it, while the
// first window stays open until the fixture deletes it.
TEST_F(ProjectWindowKeys, ShiftF6ChecksABasicFileFromItsEditor)
{
    Tfrm_project_window *basic = open_new(QStringLiteral("BASIC_HELLO"), QStringLiteral("basic_keys"));
    ASSERT_NE(basic, nullptr);
    window = basic;
    choose({QStringLiteral("PC_HOST")});
    ASSERT_NE(add_target_in(*basic), nullptr);
    ASSERT_NE(editor(), nullptr);
    // The BASIC template's current page must be main.bas for the output line checked below.
    ASSERT_EQ(basic->source_pages()->get_current_file()->name, QStringLiteral("main.bas"));
    EXPECT_EQ(runs("ac_syntax_check", *editor(), QKeySequence(QStringLiteral("Shift+F6"))), 1);
    EXPECT_TRUE(basic->output()->all_lines().join('\n').contains(QStringLiteral("Syntax check main.bas")))
        << basic->output()->all_lines().join('\n').toStdString();
}
