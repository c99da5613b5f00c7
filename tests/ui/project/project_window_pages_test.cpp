// The editor pages inside a project window against the stand-in on loopback: the tab captions
// after every road that saves a file, and the page's own syntax check chosen from the
// editor's popup menu with its start in the output panel.
#include "project_window_fixture.h"

#include "source/source_editor_fixtures.h"
#include "toy_grammar_file.h"
#include "user_input.h"

#include "protocol/soap_records.h"
#include "ui/parsers/parsers_environment.h"

#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Each helper reads through window, which stays null until open_with_target runs, so every test
// calls open_with_target first.
class ProjectWindowPages : public ProjectWindowRoad
{
protected:
    // The window of a new project made from the template, with a target for the PC.
    void open_with_target(const QString &template_key, const QString &title)
    {
        window = open_new(template_key, title);
        ASSERT_NE(window, nullptr);
        // The board is chosen before add_target_in, because the command that asks for it reads the
        // choice already set.
        choose({QStringLiteral("PC_HOST")});
        ASSERT_NE(add_target_in(*window), nullptr);
        // The tests below dereference editor() without checking it, so a project whose first page
        // holds no editor stops here.
        ASSERT_NE(editor(), nullptr);
    }

    // Finds the QsciScintilla inside whichever page is current, so its result changes whenever
    // another tab comes forward; null when no page is current or the page holds no editor.
    QsciScintilla *editor() const
    {
        QWidget *page = window->source_pages()->get_current_client();
        return page ? page->findChild<QsciScintilla *>() : nullptr;
    }

    // Looked up by object name on every call rather than kept, so it always reflects the window as
    // it is now.
    QTabWidget &page_tabs() const { return *child<QTabWidget>(*window->source_pages(), "pg_source_pages"); }

    // The captions in tab order; a leading star marks a page with unsaved edits, as the saves test
    // expects.
    QStringList tab_captions() const
    {
        QStringList captions;
        for (int i = 0; i < page_tabs().count(); ++i)
            captions << page_tabs().tabText(i);
        return captions;
    }

    // Brings the page forward with a click on its tab and types a line at the end of its text.
    void type_line_into(int page)
    {
        QTabBar *bar = page_tabs().tabBar();
        // Clicks the centre of the tab's rectangle, as a user would, so the tab bar's own click
        // handling switches the page.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        // editor() reads the current page, so if the click had not switched pages the line would
        // be typed into the wrong file.
        ASSERT_EQ(page_tabs().currentIndex(), page);
        QsciScintilla *text = editor();
        ASSERT_NE(text, nullptr);
        text->setFocus();
        // Ctrl+End puts the caret after the last character, and Return then adds an empty line:
        // one edit that marks the page modified without touching its existing text.
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Return);
    }

    // The button of the window's toolbar that runs the command.
    QAbstractButton *tool_button_of(const char *command) const
    {
        auto *action = child<QAction>(*window, command);
        // The first toolbar button whose default action is the named command; no button records a
        // failure and yields null, which the caller passes on.
        for (QToolButton *button : window->findChildren<QToolButton *>()) {
            if (button->defaultAction() == action)
                return button;
        }
        ADD_FAILURE() << "no button runs " << command;
        return nullptr;
    }

    // Opens the editor's popup menu with the mouse and chooses the entry.
    bool choose_in_editor_menu(const QString &caption)
    {
        QsciScintilla *text = editor();
        // The popup menu is found by object name inside the current page, so it belongs to the
        // same page as the editor.
        auto *menu = window->source_pages()->get_current_client()->findChild<QMenu *>(QStringLiteral("pm_editor"));
        if (!text || !menu)
            return false;
        // A right click at the centre of the editor's viewport opens the menu; the entry's click
        // result is returned so the caller can assert it was found.
        right_click(*text->viewport(), text->viewport()->rect().center());
        return click_menu_entry(*menu, caption);
    }

    Tfrm_project_window *window = nullptr;
};

} // namespace

TEST_F(ProjectWindowPages, EveryRoadThatSavesAFileTakesTheStarOffItsTab)
{
    open_with_target(QStringLiteral("C_PC_HELLO"), QStringLiteral("saves"));
    // The C_FILE template and the file name are both set before Ctrl+N, which takes them when it
    // makes the second file.
    choose({QStringLiteral("C_FILE")});
    save_as(QStringLiteral("saves\\second.c"));
    press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+N")));
    ASSERT_EQ(tab_captions(), QStringList({"main.c", "second.c"}));

    struct Road
    {
        const char *what;
        std::function<void()> save; // with main.c's page in front
        // True when the road saves the other page too; false when only the page in front is saved.
        bool saves_every_file;
    };
    const Road roads[] = {
        {"Ctrl+S", [this] { press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+S"))); }, false},
        {"Save File on the Source toolbar", [this] { click_button(tool_button_of("ac_save_file")); }, false},
        {"Compile File (F6)", [this] { press_key(*editor(), Qt::Key_F6); }, false},
        {"Save Project (Ctrl+Shift+S)", [this] { press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+Shift+S"))); },
         true},
        {"Build (Ctrl+F9)", [this] { press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+F9"))); }, true},
        {"Build All (Ctrl+Shift+F9)", [this] { press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+Shift+F9"))); },
         true},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.what);
        // Editing page 1 and then page 0 leaves main.c in front, which every save lambda assumes.
        type_line_into(1);
        type_line_into(0);
        ASSERT_EQ(tab_captions(), QStringList({"*main.c", "*second.c"}));
        road.save();
        EXPECT_EQ(tab_captions(), QStringList({"main.c", road.saves_every_file ? "second.c" : "*second.c"}));
        // Saving second.c here means each pass starts with both pages clean, so the
        // any_file_modified check covers every road.
        if (!road.saves_every_file) { // the other page's edit is saved by itself
            type_line_into(1);
            press_key(*editor(), QKeySequence(QStringLiteral("Ctrl+S")));
            EXPECT_EQ(tab_captions(), QStringList({"main.c", "second.c"}));
        }
        EXPECT_FALSE(window->project()->any_file_modified());
    }
}

TEST_F(ProjectWindowPages, TheEditorsMenuChecksTheSyntaxLocallyAndStartsADebugRun)
{
    open_with_target(QStringLiteral("BASIC_HELLO"), QStringLiteral("local_check"));
    ASSERT_EQ(window->source_pages()->get_current_file()->name, QStringLiteral("main.bas"));
    auto *list = child<QTreeWidget>(*window->source_pages()->get_current_client(), "lvMessages");
    EXPECT_FALSE(list->isVisible()) << "hidden until a check is asked for";

    struct Check
    {
        const char *what;
        // Once written, the table file stays for the later cases, so the case without a table has
        // to come first.
        bool grammar; // the toy grammar stands in for the B++ table
        const char *text;
        QString row;
        int beeps;
    };
    const Check checks[] = {
        {"no grammar table", false, "x = 1\r\n", "Error|0|Grammar could not be loaded!|", 1},
        {"an accepted text", true, "x = 1\r\ny = x\r\n", "Hint|0|OK|main.bas", 0},
        {"a rejected text", true, "x = 1\r\nz 1\r\n", "Error|2|Syntax Error: '1' Expected: =|main.bas", 1},
    };
    for (const Check &check : checks) {
        SCOPED_TRACE(check.what);
        if (check.grammar) {
            ASSERT_TRUE(toy::write_table_file(grammar_tables_folder() + QStringLiteral("b++.cgt")));
        }
        type_into_page(*window, QString::fromLatin1(check.text));
        // An earlier run and line are put into the output so the check's clearing of it can be
        // seen: afterwards the caption is debug_test and no lines remain.
        window->output()->begin_run(QStringLiteral("earlier task"), 1);
        window->output()->add_text(QStringLiteral("an earlier line"));
        // The beep count builds up over the loop, so each case compares with the count taken just
        // before its check.
        const int beeps = ui.count("beep");

        ASSERT_TRUE(choose_in_editor_menu(QStringLiteral("Check Syntax (local)")));

        EXPECT_EQ(window->output()->caption(), QStringLiteral("debug_test"));
        EXPECT_TRUE(window->output()->all_lines().isEmpty()) << window->output()->all_lines().join('\n').toStdString();
        EXPECT_EQ(message_rows(*window->source_pages()->get_current_client()), QStringList{check.row});
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(ui.count("beep") - beeps, check.beeps);
        EXPECT_TRUE(ui.texts("exception").isEmpty()) << ui.texts("exception").join('\n').toStdString();
    }
}
