// The project window against the stand-in on loopback: a PC project opened, edited, built and
// run with its output in the window; the commands' states; the close query; opening the same
// document twice; a key pressed during a build; the libraries tab; Change Compiler.
#include "project_window_fixture.h"

#include "hostile_names.h"
#include "user_input.h"
#include "window_png.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/programmers.h"
#include "model/libraries/library_common_base.h"
#include "project/project_busy_guard.h"
#include "ui/common/report_list.h"
#include "ui/project/form_build_options.h"
#include "ui/project/frame_build_options.h"
#include "ui/project/frame_list_array_system_library.h"
#include "ui/views/form_server_file_dialogs.h"
#include "ui/views/frame_tree_and_list.h"
#include "window_script.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The line it prints is what the run test looks for in the output panel.
const QString hello_text = QStringLiteral("#include <stdio.h>\n\nint main(void)\n{\n"
                                          "    printf(\"Edited in the project window\\n\");\n    return 0;\n}\n");

// Each test starts with the window of a new project "hello" made from the C template for the PC;
// window and project point into it.
class HelloWindow : public ProjectWindowRoad
{
protected:
    void SetUp() override
    {
        ProjectWindowRoad::SetUp();
        window = open_new(QStringLiteral("C_PC_HELLO"), QStringLiteral("hello"));
        ASSERT_NE(window, nullptr);
        // Kept so the tests can change and inspect the model behind the window directly.
        project = window->project();
    }

    // Returns null when no target was added; every caller asserts on it.
    t_soap_target *add_pc_target()
    {
        choose({QStringLiteral("PC_HOST")});
        return add_target_in(*window);
    }

    Tfrm_project_window *window = nullptr;
    t_project_client *project = nullptr;
};

} // namespace

// A project the server names with characters that would steer or break the text: the title
// shows each of them as U+FFFD and the project keeps its name.
TEST_F(HelloWindow, TheTitleShowsControlAndDirectionCharactersAsReplacements)
{
    const QString name = QStringLiteral("work\\he") + QChar(0x202E) + QStringLiteral("llo\n.project");
    project->project_header->name = name;
    // The name was changed on the model directly, so the view is refreshed by hand to pick it up.
    window->refresh_view();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("he\uFFFDllo\uFFFD"));
    EXPECT_EQ(project->project_header->name, name);
}

// Files, targets and libraries the server sends back with names that would steer or break the
// text: the inspector, the targets panel, the libraries panel and the title show each such
// character as U+FFFD, while the project keeps the names for the server.
TEST_F(HelloWindow, NamesFromTheServerShowTheirControlAndDirectionCharactersInThePanels)
{
    const std::vector<t_hostile_name> cases = hostile_names();
    // The board names and ports a server may keep for targets (one target per board); the
    // files saved on it.
    const QString boards[] = {QStringLiteral("PC_HOST"), QStringLiteral("UNO_LIKE"), QStringLiteral("NANO_LIKE"),
                              QStringLiteral("MEGA_LIKE"), QStringLiteral("DUE_LIKE")};
    // One board per case, so the five boards must match the count of hostile names.
    ASSERT_EQ(std::size(boards), cases.size());
    for (int i = 0; i < int(cases.size()); ++i) {
        const t_hostile_name &c = cases[i];
        choose({boards[i]});
        t_soap_target *target = add_target_in(*window);
        ASSERT_NE(target, nullptr);
        // The board's name and the port are overwritten after the target exists, so the saved
        // project carries the hostile names to the server.
        target->object_field_board->name = c.name;
        target->upload_port = c.name;
        write_file(*project, c.name + QStringLiteral(".c"), QStringLiteral("int x;\n"));
        t_soap_system_library &library = project->project_header->defined_build->array_system_library->append();
        library.key = QStringLiteral("LIB%1").arg(i);
        library.name = c.name;
        library.header_filename = c.name + QStringLiteral(".h");
    }
    // Saved and closed so that the window opened next reads every name back from the server rather
    // than from objects kept in memory.
    trigger(*window, "ac_save_project");
    ASSERT_FALSE(project->is_modified()) << ui.texts("error").join('\n').toStdString();
    ASSERT_TRUE(window->close());

    QString error;
    ASSERT_NE(server->open_project(error, document_at(QStringLiteral("hello"), QStringLiteral("hello.project"))), nullptr)
        << error.toStdString();
    // The reopened project's window is the last one made.
    Tfrm_project_window *again = real_windows.back();
    ASSERT_NE(again, nullptr);
    t_project_client *opened = again->project();
    QTreeWidget *files_tree = child<QTreeWidget>(*again, "tv_project_inspector");
    // The project node's first child holds the files.
    QTreeWidgetItem *files = files_tree->topLevelItem(0)->child(0);
    QTreeWidgetItem *targets = again->targets()->tree()->topLevelItem(0);
    // The template's main.c comes first, so the files node has one more child than there are
    // cases, and the case files sit at i + 1.
    ASSERT_EQ(files->childCount(), int(cases.size()) + 1);
    ASSERT_EQ(targets->childCount(), int(cases.size()));
    for (int i = 0; i < int(cases.size()); ++i) {
        const t_hostile_name &c = cases[i];
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(opened->array_source->get_item(i + 1).name, c.name + QStringLiteral(".c")) << "the file keeps its name";
        EXPECT_EQ(files->child(i + 1)->text(0), c.shown + QStringLiteral(".c"));
        // Switches between full and bare names through the inspector's popup menu; it is called
        // twice per case so the next case starts in the same mode.
        const auto toggle_full_path = [&] {
            right_click_item(*files_tree, files->child(i + 1));
            EXPECT_TRUE(click_menu_entry(*child<QMenu>(*again, "pop_inspector"), QStringLiteral("Show Full Filepath")));
        };
        toggle_full_path();
        EXPECT_EQ(files->child(i + 1)->text(0), c.shown + QStringLiteral(".c")) << "the bare name too";
        toggle_full_path();

        // Targets show as "board @ port", and both are the hostile name here, so the shown form
        // appears twice.
        EXPECT_EQ(targets->child(i)->text(0), c.shown + QStringLiteral(" @ ") + c.shown);
        again->targets()->tree()->setCurrentItem(targets->child(i));
        t_soap_target *target = again->targets()->selected_target();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->object_field_board->name, c.name) << "the target keeps its board's name";
        EXPECT_EQ(target->upload_port, c.name) << "and its port";
        // Selecting the target above puts its board into the title; no star, since the project is
        // unchanged since it was opened.
        EXPECT_EQ(again->windowTitle(), QStringLiteral("hello : ") + c.shown);

        Tfr_list_array_system_library &libraries = *again->libraries();
        EXPECT_EQ(libraries.list()->row_text(i), c.shown);
        libraries.list()->set_current_row(i);
        EXPECT_EQ(child<QLineEdit>(libraries, "le_header_filename")->text(), c.shown + QStringLiteral(".h"));
        EXPECT_EQ(opened->project_header->defined_build->array_system_library->get_item(i).name, c.name)
            << "the library keeps its name";

        // A project the server names so: its node in the inspector.
        const QString header = opened->project_header->name;
        // The project's name is replaced only to check the root node, then restored so the title
        // check of the next case still reads "hello".
        opened->project_header->name = QStringLiteral("hello\\") + c.name + QStringLiteral(".project");
        opened->refresh_window();
        EXPECT_EQ(files_tree->topLevelItem(0)->text(0), c.shown + QStringLiteral(".project"));
        opened->project_header->name = header;
        opened->refresh_window();
    }
}

TEST_F(HelloWindow, APcProjectIsEditedBuiltAndRunAndItsOutputShowsInTheWindow)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("hello"));
    ASSERT_NE(window->source_pages()->get_current_file(), nullptr) << "the first file opens";
    EXPECT_EQ(window->source_pages()->get_current_file()->name, QStringLiteral("main.c"));

    t_soap_target *target = add_pc_target();
    ASSERT_NE(target, nullptr);
    // Adding the target marks the project modified and selects the target, so the title gains both
    // the star and the board "This PC".
    EXPECT_EQ(window->windowTitle(), QStringLiteral("* hello : This PC"));
    type_into_page(*window, hello_text);
    EXPECT_TRUE(file_named(*project, QStringLiteral("main.c")).is_modified);

    trigger(*window, "ac_build_all_targets1"); // Ctrl+Shift+F9
    EXPECT_TRUE(target->is_built_ok) << window->output()->all_lines().join('\n').toStdString();
    EXPECT_FALSE(file_named(*project, QStringLiteral("main.c")).is_modified) << "the build saved the edit";
    EXPECT_TRUE(window->output()->all_lines().contains(QStringLiteral("Finished.")));

    trigger(*window, "ac_run"); // F9
    const QStringList lines = window->output()->all_lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Edited in the project window"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(ui.texts("error").isEmpty()) << ui.texts("error").join('\n').toStdString();
    save_window_png(*window, QStringLiteral("project_window"));
}

TEST_F(HelloWindow, CommandsFollowTheTargetTheBusyFlagAndTheKindOfProject)
{
    // The expected enabled state of each command with no target, with a target, and while the busy
    // guard is held.
    struct Case
    {
        const char *command;
        bool without_target;
        bool with_target;
        bool busy;
    };
    const Case cases[] = {
        {"ac_compile_file", false, true, false},      {"ac_pre_process_file", false, true, false},
        {"ac_build_target1", false, true, false},     {"ac_target_link_only1", false, true, false},
        {"ac_build_all_targets1", true, true, false}, {"ac_create_new_file", true, true, false},
        {"ac_close", true, true, false},              {"ac_find", true, true, true},
        {"ac_start_simulator", true, true, false},    {"ac_run", true, true, false},
        {"ac_close_file", true, true, true},          {"ac_register_library", false, false, false},
        {"ac_syntax_check", false, false, false}, // main.c is no BASIC file
    };
    for (const Case &c : cases)
        EXPECT_EQ(enabled(*window, c.command), c.without_target) << c.command << " without a target";
    ASSERT_NE(add_pc_target(), nullptr);
    for (const Case &c : cases)
        EXPECT_EQ(enabled(*window, c.command), c.with_target) << c.command << " with a target";
    {
        // Busy only while the guard lives; once the block ends the commands return to their states
        // with a target.
        const t_project_busy_guard busy(*project);
        for (const Case &c : cases)
            EXPECT_EQ(enabled(*window, c.command), c.busy) << c.command << " while busy";
    }

    // Declines the question that opening a library asks, so the library stays unregistered and
    // Register Library is enabled.
    ui.default_confirm = false; // not registered when it opens
    Tfrm_project_window *library = open_new(QStringLiteral("C_LIBRARY"), QStringLiteral("archive"));
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(enabled(*library, "ac_register_library"));
    const QList<QAction *> entries = library->targets()->menu()->actions();
    EXPECT_FALSE(entries.contains(child<QAction>(*library, "ac_run"))) << "a library is not run";
    EXPECT_FALSE(entries.contains(child<QAction>(*library, "ac_select_com_port")));
    EXPECT_FALSE(child<QWidget>(*library, "gb_programmer")->isVisibleTo(library));
    ui.clear();
    // Run is missing from the library's target menu but the action still works; with no target
    // chosen it asks for one.
    trigger(*library, "ac_run"); // F9 still reaches Run
    EXPECT_EQ(ui.texts("information"), QStringList{"Please select a target before uploading.."});
}

TEST_F(HelloWindow, CtrlF9WithTheProjectNodeSelectedDoesNothing)
{
    t_soap_target *target = add_pc_target();
    ASSERT_NE(target, nullptr);
    QTreeWidget *tree = window->targets()->tree();
    // A click on the project node selects no target, so the title drops the board.
    click_item(*tree, tree->topLevelItem(0));
    EXPECT_EQ(window->get_selected_target(), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("* hello"));
    // With no target selected, Ctrl+F9 builds nothing and the output stays empty.
    press_key(*tree, QKeySequence(QStringLiteral("Ctrl+F9")));
    EXPECT_TRUE(window->output()->all_lines().isEmpty());

    // A click on the target selects it; a Ctrl+click takes the selection away again, and the
    // commands go with what the tree shows.
    click_item(*tree, tree->topLevelItem(0)->child(0));
    EXPECT_EQ(window->get_selected_target(), target);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("* hello : This PC"));
    // Ctrl+click on the selected target clears the selection, which also disables Build.
    click_item(*tree, tree->topLevelItem(0)->child(0), Qt::ControlModifier);
    EXPECT_EQ(window->get_selected_target(), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("* hello"));
    EXPECT_FALSE(enabled(*window, "ac_build_target1"));
}

TEST_F(HelloWindow, AKeyPressedDuringABuildStartsNothing)
{
    t_soap_target *target = add_pc_target();
    ASSERT_NE(target, nullptr);
    QStringList compiled;
    // Collects the name of every file sent with exec_compile_file, so a second build would show up
    // as a second entry.
    record_file_names("exec_compile_file", compiled);
    // Pressed while the build processes window messages between its steps.
    int pressed = 0;
    // A zero-delay timer fires only when events are processed, here while the first build runs
    // between its steps; pressed equal to 1 proves the commands were triggered then, and one
    // compile proves none of them started.
    QTimer::singleShot(0, window, [this, &pressed] {
        ++pressed;
        trigger(*window, "ac_build_target1");
        trigger(*window, "ac_build_all_targets1");
        trigger(*window, "ac_run");
    });
    trigger(*window, "ac_build_target1");
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(compiled, QStringList{QStringLiteral("main.c")}) << "one build, one compile";
    EXPECT_TRUE(target->is_built_ok);
    EXPECT_TRUE(ui.texts("information").isEmpty()) << ui.texts("information").join('\n').toStdString();
}

TEST_F(HelloWindow, TheCloseQueryRefusesWhileBusyOrExecutingAndOnCancel)
{
    {
        // While the guard is held, closing is refused with one beep and the message below.
        const t_project_busy_guard busy(*project);
        EXPECT_FALSE(window->close());
    }
    EXPECT_EQ(ui.count("beep"), 1);
    EXPECT_EQ(ui.texts("information"),
              QStringList{"Please stop compiling - (press \"escape key\") before closing project."});

    t_soap_target *target = add_pc_target();
    ASSERT_NE(target, nullptr);
    trigger(*window, "ac_build_target1");
    ASSERT_TRUE(target->is_built_ok);
    ui.clear();
    // The program runs as a tool; the user tries to close the window meanwhile.
    bool closed = true;
    QList<QColor> blinks;
    // Polls on every pass of the event loop until the program is running, then stops so the close
    // is tried exactly once.
    QTimer running;
    QObject::connect(&running, &QTimer::timeout, window, [this, &running, &closed, &blinks] {
        if (!project->is_executing())
            return;
        running.stop();
        // Three ticks while the tool runs alternate 0x80, 0xC0, 0x80 grey.
        for (int tick = 0; tick < 3; ++tick) {
            window->blink_tick();
            blinks.append(window->bottom_colour());
        }
        closed = window->close();
    });
    running.start(0);
    // The timer fires only while Run processes events, so by the time trigger returns, the close
    // attempt and the blinks have been recorded.
    trigger(*window, "ac_run");
    EXPECT_FALSE(closed);
    EXPECT_EQ(blinks, (QList<QColor>{QColor(0x80, 0x80, 0x80), QColor(0xC0, 0xC0, 0xC0), QColor(0x80, 0x80, 0x80)}))
        << "the bottom area blinks while the tool runs";
    // One more tick after the run shows the settled 0xC0.
    window->blink_tick();
    EXPECT_EQ(window->bottom_colour(), QColor(0xC0, 0xC0, 0xC0)) << "and settles when it ends";
    EXPECT_EQ(ui.texts("information"),
              QStringList{"Please stop executing - (press \"escape key\") before closing project."});

    ui.clear();
    project->set_modified(true);
    // Answer 2 cancels: nothing closes and the window stays shown.
    ui.question_answers = {2}; // Cancel
    EXPECT_FALSE(window->close());
    EXPECT_EQ(ui.count("question"), 1);
    EXPECT_TRUE(window->isVisible());

    // Answer 1 closes without saving.
    ui.question_answers = {1}; // No
    QPointer<Tfrm_project_window> watched(window);
    EXPECT_TRUE(window->close());
    // The closed window is deleted later; delivering the deferred deletes makes the QPointer go
    // null now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(alice->opened().count(), 0) << "the account no longer lists it";
}

TEST_F(HelloWindow, ADocumentOpenedTwiceKeepsOneEntryAndTheUsersEdits)
{
    // Saved to the server as a modified, loaded source so it exists as a document in the project's
    // folder.
    t_soap_source notes;
    notes.name = QStringLiteral("notes.txt");
    notes.text = QStringLiteral("first\n");
    notes.is_loaded = true;
    notes.is_modified = true;
    ASSERT_TRUE(project->save_source(notes));
    t_document *document = document_at(QStringLiteral("hello"), QStringLiteral("notes.txt"));
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(window->browser()->goto_path(QStringLiteral("\\my_folders\\hello")));

    window->open_server_document(document);
    ASSERT_EQ(window->window_files().length(), 1);
    EXPECT_EQ(window->window_files().get_item(0).name, QStringLiteral("notes.txt"));
    type_into_page(*window, QStringLiteral("edited\n"));
    // Opening the same document again reuses its entry and brings forward the page holding the
    // typed edit.
    window->open_server_document(document);
    EXPECT_EQ(window->window_files().length(), 1) << "no second, stale entry";
    EXPECT_EQ(window->source_pages()->get_current_file(), &window->window_files().get_item(0));

    // The project's own file opens its page instead of a window file.
    t_document *main_c = document_at(QStringLiteral("hello"), QStringLiteral("main.c"));
    ASSERT_NE(main_c, nullptr);
    // A file of the project opens its project page, so the list of window files stays at one.
    window->open_server_document(main_c);
    EXPECT_EQ(window->window_files().length(), 1);
    EXPECT_EQ(window->source_pages()->get_current_file(), &file_named(*project, QStringLiteral("main.c")));

    QStringList saved;
    record_file_names("exec_save_file", saved);
    // The first save writes only the edited notes.txt; the second writes nothing, because the file
    // is unchanged since.
    EXPECT_TRUE(window->save_window_files());
    EXPECT_EQ(saved, QStringList{QStringLiteral("notes.txt")});
    saved.clear();
    EXPECT_TRUE(window->save_window_files());
    EXPECT_TRUE(saved.isEmpty()) << "an unchanged file is not written";
    t_soap_source reread;
    reread.name = QStringLiteral("notes.txt");
    // Read back from the server to prove the typed text was saved.
    ASSERT_TRUE(project->fetch_source(reread));
    EXPECT_EQ(reread.text, QStringLiteral("edited\n"));
}

// The path is made relative to the project file's folder: for "a\\b\\demo.project" and "a\\c.h"
// the folder is a\b, one level below a, so the result is "..\\c.h"; a project with no folder
// leaves the path as it is.
TEST(ProjectWindowPaths, DocumentsAreNamedRelativeToTheProjectsFolder)
{
    struct Case
    {
        const char *project;
        const char *path;
        const char *expected;
    };
    const Case cases[] = {
        {"blink\\blink.project", "blink\\notes.txt", "notes.txt"},
        {"blink\\blink.project", "blink\\sub\\a.c", "sub\\a.c"},
        {"blink\\blink.project", "other\\a.c", "..\\other\\a.c"},
        {"a\\b\\demo.project", "a\\c.h", "..\\c.h"},
        {"top.project", "x\\y.c", "x\\y.c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Tfrm_project_window::relative_to_project(QString::fromLatin1(c.project), QString::fromLatin1(c.path)),
                  QString::fromLatin1(c.expected))
            << c.path;
}

// The caption is the project file's name without folder and ".project", with "* " in front when
// modified and " : board" after it when a board is set.
TEST(ProjectWindowCaption, FollowsTheFileTheModifiedMarkAndTheSelectedBoard)
{
    struct Case
    {
        const char *header;
        bool modified;
        QString board;
        const char *expected;
    };
    const Case cases[] = {
        {"a\\b\\demo.project", false, QStringLiteral("Uno"), "demo : Uno"},
        {"a\\b\\demo.project", true, QStringLiteral("Uno"), "* demo : Uno"},
        {"a\\b\\demo.project", false, QString(), "demo"},
        {"blink.project", true, QString(), "* blink"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Tfrm_project_window::caption_text(QString::fromLatin1(c.header), c.modified, c.board),
                  QString::fromLatin1(c.expected));
}

TEST_F(HelloWindow, EveryToolbarCommandShowsInTheLeftPaneAtTheDefaultSize)
{
    struct Case
    {
        const char *tab;
        const char *toolbar;
        std::vector<const char *> commands;
    };
    const Case cases[] = {
        {"Source", "tb_source", {"ac_use_existing_file", "ac_create_new_file", "ac_save_file", "ac_pre_process_file"}},
        {"Libraries", "tb_libraries", {"ac_add_my_library", "ac_delete", "ac_add_system_archive", "ac_order_up", "ac_order_down"}},
        {"Targets", "tb_targets", {"ac_build_target", "ac_run", "ac_stop"}},
    };
    auto *pane = child<QTabWidget>(*window, "pg_left");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab);
        auto *toolbar = child<QWidget>(*window, c.toolbar);
        ASSERT_NE(toolbar, nullptr);
        // The toolbar's tab is brought forward and events processed so its layout is done before
        // buttons are checked.
        bring_forward(*toolbar);
        QCoreApplication::processEvents();
        ASSERT_TRUE(toolbar->isVisible());
        for (const char *name : c.commands) {
            auto *command = child<QAction>(*window, name);
            ASSERT_NE(command, nullptr);
            QToolButton *button = nullptr;
            // Among the objects showing the action, only a tool button inside this toolbar counts.
            for (QObject *shown : command->associatedObjects()) {
                auto *candidate = qobject_cast<QToolButton *>(shown);
                if (candidate && toolbar->isAncestorOf(candidate))
                    button = candidate;
            }
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(button->isVisible()) << name << " hides behind the overflow button";
            // The button's rectangle mapped into the pane's coordinates must lie wholly inside the
            // pane.
            const QRect place(button->mapTo(pane, QPoint()), button->size());
            EXPECT_TRUE(pane->rect().contains(place)) << name;
        }
    }
}

TEST_F(HelloWindow, TheTargetTreeShowsNoRootDecorationAndALibrarysToolbarNoDoubledSeparator)
{
    EXPECT_FALSE(window->targets()->tree()->rootIsDecorated());
    ui.default_confirm = false;
    Tfrm_project_window *library = open_new(QStringLiteral("C_LIBRARY"), QStringLiteral("archive"));
    ASSERT_NE(library, nullptr);
    for (Tfrm_project_window *shown : {window, library}) {
        const QList<QAction *> tools = child<QToolBar>(*shown, "tb_targets")->actions();
        // Compares each action with the one before it, from the second action on.
        for (qsizetype i = 1; i < tools.size(); ++i)
            EXPECT_FALSE(tools[i - 1]->isSeparator() && tools[i]->isSeparator()) << "at " << i;
    }
}

TEST_F(HelloWindow, TheWindowAndTheDialogsItOpensFitTheScreen)
{
    const auto fits = [](const QWidget &shown) {
        const QRect available = shown.screen()->availableGeometry();
        const QRect frame = shown.frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << shown.windowTitle().toStdString() << ": " << frame.width() << 'x' << frame.height() << '+' << frame.x()
            << '+' << frame.y() << " on " << available.width() << 'x' << available.height();
    };
    fits(*window);

    WindowScript windows;
    // Checks the dialog, closes it with its close box and reports Rejected as its result.
    const auto fits_then_close = [&fits](QDialog &shown) {
        fits(shown);
        press_close_box(shown);
        return int(QDialog::Rejected);
    };
    // Each handler is set up before the dialog it handles is run.
    windows.then<Tfrm_select_file_dlg>(fits_then_close);
    create_select_file_dlg(alice->my_folders())->execute(QStringLiteral("\\my_folders\\hello\\main.c"));
    windows.then<Tfrm_save_as_dlg>(fits_then_close);
    create_save_as_dlg(alice->my_folders())->execute(QStringLiteral("\\my_folders\\hello\\main.c"));
    ui.build_options_answer = [](const t_build_options_request &request) { project_build_options_dialog(request); };
    windows.then<Tfrm_project_build_options>(fits_then_close);
    ASSERT_TRUE(run_menu_command(*window, child<QAction>(*window, "ac_project_build_options")));
    // Every handler set up above has run.
    EXPECT_TRUE(windows.done());
}

TEST_F(HelloWindow, LibrariesAreAddedRemovedAndMovedAsWholeRecords)
{
    Tfr_list_array_system_library &frame = *window->libraries();
    std::vector<std::unique_ptr<t_library_common_base>> libraries;
    for (const char *key : {"A", "B", "C"}) {
        auto library = std::make_unique<t_library_common_base>(t_log_callback{});
        library->set_key(QString::fromLatin1(key));
        library->set_name(QStringLiteral("lib") + QString::fromLatin1(key));
        library->set_header_filename(QString::fromLatin1(key).toLower() + QStringLiteral(".h"));
        library->set_root(QStringLiteral("/libs/") + QString::fromLatin1(key));
        library->set_is_system(true);
        libraries.push_back(std::move(library));
    }
    t_soap_array_system_library &linked = *project->project_header->defined_build->array_system_library;
    const auto keys = [&linked] {
        QStringList result;
        for (int i = 0; i < linked.length(); ++i)
            result.append(linked.get_item(i).key);
        return result;
    };
    for (const auto &library : libraries)
        frame.add_library(*library);
    // A library already in the list is not added again, so the keys stay A, B, C.
    frame.add_library(*libraries[0]); // already there
    // Copies the frame's list into the project's array of system libraries and marks the project
    // modified.
    frame.write_back();
    EXPECT_EQ(keys(), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(project->is_modified());
    // The library's root arrives as the linked record's filename.
    EXPECT_EQ(linked.get_item(2).filename, QStringLiteral("/libs/C")) << "the whole record reaches the linker";
    EXPECT_TRUE(linked.get_item(2).is_system);

    // Row 1 is B, so removing it leaves A and C.
    frame.list()->set_current_row(1);
    frame.remove_selected();
    EXPECT_EQ(keys(), (QStringList{"A", "C"}));
    EXPECT_EQ(frame.list()->row_count(), 2);

    // C moves up across the removed B and is linked first.
    frame.list()->set_current_row(1);
    frame.move_up();
    EXPECT_EQ(keys(), (QStringList{"C", "A"}));
    EXPECT_EQ(frame.list()->current_row(), 0);
    EXPECT_EQ(frame.selected_library()->key, QStringLiteral("C"));
    EXPECT_EQ(linked.get_item(0).header_filename, QStringLiteral("c.h"));
    // Nothing lies above row 0 or below the last row, so these two moves only beep.
    frame.move_up();
    frame.list()->set_current_row(1);
    frame.move_down();
    EXPECT_EQ(ui.count("beep"), 2) << "nothing above the first, nothing below the last";
    EXPECT_EQ(keys(), (QStringList{"C", "A"}));

    // B was removed earlier, so it is added again at the end.
    frame.add_library(*libraries[1]); // removed before: added again
    frame.write_back();
    EXPECT_EQ(keys(), (QStringList{"C", "A", "B"}));
}

TEST_F(HelloWindow, ChangeCompilerMakesTheChoiceTheTargetsCompilerWithItsOptions)
{
    t_soap_target *target = add_pc_target();
    ASSERT_NE(target, nullptr);
    trigger(*window, "ac_build_target1");
    ASSERT_TRUE(target->is_built_ok);
    // A target whose compiler the catalogue lost, its options emptied.
    target->object_field_compiler->key = QStringLiteral("GONE");
    target->defined_build->array_link_option->set_length(0);
    // Cleared so the star in the title at the end proves that the dialog's change marked the
    // project.
    project->set_modified(false);

    // Runs in place of the modal dialog: the dialog is built from the request and Change Compiler
    // is chosen in it.
    ui.build_options_answer = [this](const t_build_options_request &request) {
        Tfrm_target_edit dialog(request);
        Tfr_target_build_options &options = *dialog.target_options();
        EXPECT_TRUE(options.compiler_box()->text().isEmpty());
        choose({QStringLiteral("GCC_PC")});
        options.change_compiler();
        EXPECT_EQ(options.compiler_box()->text(), QStringLiteral("gcc (this server)"));
        // Change Compiler filled the link options: the list shows as many rows as the target now
        // has.
        EXPECT_EQ(options.defined_build()->link_flags()->list()->row_count(),
                  request.target->defined_build->array_link_option->length());
        dialog.show(); // as running it modally would
        save_window_png(dialog, QStringLiteral("edit_target"));
    };
    trigger(*window, "ac_modify_target");
    EXPECT_EQ(target->object_field_compiler->key, QStringLiteral("GCC_PC"));
    EXPECT_GT(target->defined_build->array_link_option->length(), 0) << "the options are filled again";
    // A new compiler drops the earlier build's state.
    EXPECT_FALSE(target->is_built_ok);
    EXPECT_TRUE(target->is_modified);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("* hello : This PC"));
}

TEST_F(HelloWindow, RunAsksForATargetAndTheTargetShowsItsPort)
{
    trigger(*window, "ac_run");
    EXPECT_EQ(ui.count("beep"), 1);
    EXPECT_EQ(ui.texts("information"), QStringList{"Please select a target before uploading.."});

    ASSERT_NE(add_pc_target(), nullptr);
    // Answers the port chooser with ttyACM0, which the target's node then shows after its board.
    ui.com_port_answer = [](QString &port) {
        port = QStringLiteral("ttyACM0");
        return true;
    };
    trigger(*window, "ac_select_com_port");
    QTreeWidgetItem *node = window->targets()->tree()->topLevelItem(0)->child(0);
    EXPECT_EQ(node->text(0), QStringLiteral("This PC @ ttyACM0"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("* hello : This PC"));
}

// Saving the server's Properties rebuilds its catalogue: the chooser shows the new catalogue's
// programmer without the user choosing the target again, and Run finds it.
TEST_F(HelloWindow, TheProgrammerChooserFollowsARebuiltCatalogue)
{
    ASSERT_NE(add_pc_target(), nullptr);
    const t_programmer *before = window->targets()->selected_programmer();
    ASSERT_NE(before, nullptr);
    const QString name = before->name();
    // Setting the same address again rebuilds the catalogue, dropping the programmer objects the
    // chooser held.
    server->set_address(server->ip_address(), server->port(), server->is_tcp());
    EXPECT_EQ(window->targets()->selected_programmer(), nullptr) << "the old catalogue went with its programmers";
    // The chooser refills from the new catalogue and finds a programmer of the same name.
    window->update_actions(); // as every blink tick does
    const t_programmer *after = window->targets()->selected_programmer();
    ASSERT_NE(after, nullptr) << "the chooser filled again";
    EXPECT_EQ(after->name(), name);
    trigger(*window, "ac_run");
    EXPECT_TRUE(ui.texts("information").isEmpty()) << ui.texts("information").join('\n').toStdString();
}

TEST_F(HelloWindow, TheInspectorShowsFullOrShortNamesAndDropsRemovedFiles)
{
    // Appended on the model directly, so refresh_window is needed for the inspector to show it.
    t_soap_source &nested = project->array_source->append();
    nested.name = QStringLiteral("sub\\extra.c");
    project->refresh_window();
    QTreeWidget *tree = child<QTreeWidget>(*window, "tv_project_inspector");
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *files = tree->topLevelItem(0)->child(0);
    ASSERT_EQ(files->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("hello.project"));
    EXPECT_EQ(files->child(1)->text(0), QStringLiteral("sub\\extra.c"));
    project->refresh_window();
    EXPECT_EQ(files->childCount(), 2) << "refreshing adds no second node";

    // The first trigger switches to bare names, the second back to full paths.
    child<QAction>(*window, "ac_show_full_path")->trigger();
    EXPECT_EQ(files->child(1)->text(0), QStringLiteral("extra.c"));
    child<QAction>(*window, "ac_show_full_path")->trigger();
    EXPECT_EQ(files->child(1)->text(0), QStringLiteral("sub\\extra.c"));

    // Removing the file drops its node; only main.c is left.
    project->remove_file(&nested); // confirmed
    EXPECT_EQ(files->childCount(), 1);
    EXPECT_EQ(files->child(0)->text(0), QStringLiteral("main.c"));
}
