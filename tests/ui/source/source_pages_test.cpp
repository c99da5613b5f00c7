/*
 * Drives a Tfr_source_pages tab set of editor pages over in-memory source file records and a fake
 * source host. Each test opens records through open_file_page, which looks pages up by exact file
 * name, reads unloaded files through the host (counted in its fetches) and creates one
 * Tfr_client_file page holding a QsciScintilla editor. Edits flow from that editor back into the
 * record's text and modified flag, while captions change only when refresh_page_caption is called.
 * Other tests cover closing, Ctrl+Tab switching, the choice of highlighter by extension, the
 * editor popup's clipboard actions and searching through on_search, with beeps counted by the fake
 * UI services.
 */
#include "source_editor_fixtures.h"

#include "ui/source/basic_lexer.h"
#include "ui/source/frame_client_file.h"
#include "ui/source/frame_source_pages.h"

#include "fake_ui_services.h"
#include "find_child.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh page set, host and UI services. The helpers reach into the page set by
// object name, so renaming the tab widget or the editor breaks every test that uses them.
class SourcePages : public ::testing::Test
{
protected:
    QTabWidget *tabs() { return child<QTabWidget>(pages, "pg_source_pages"); }
    QString caption(int index) { return tabs()->tabText(index); }
    static QsciScintilla *editor_of(Tfr_client_file *page) { return child<QsciScintilla>(*page, "editor"); }
    // Follows the current tab, so it is only called once a page is open.
    QsciScintilla *current_editor() { return editor_of(pages.get_current_client()); }

    FakeUiServices ui;
    FakeSourceHost project;
    // Declared last, so it is destroyed before the host and UI services it was given.
    Tfr_source_pages pages;
};

} // namespace

// Pages are keyed by exact, case-sensitive name, not by record. Opening a.c twice, or through a
// second record with the same name, reuses page 0, while A.c gets a page of its own. Records that
// are already loaded never reach the host, so fetches stays 0.
TEST_F(SourcePages, EachFileNameHasOnePageAndOpeningItAgainShowsThatPage)
{
    auto a = source_file(QStringLiteral("a.c"));
    auto b = source_file(QStringLiteral("b.c"));
    auto a_in_other_case = source_file(QStringLiteral("A.c"));
    auto a_again = source_file(QStringLiteral("a.c")); // a second record of the same document

    pages.open_file_page(project, *a);
    pages.open_file_page(project, *b);
    EXPECT_EQ(pages.get_current_file(), b.get());
    // Kept to show that reopening a.c switches back to this very page object rather than building
    // a new one.
    Tfr_client_file *page_of_a = qobject_cast<Tfr_client_file *>(tabs()->widget(0));

    pages.open_file_page(project, *a);
    EXPECT_EQ(pages.page_count(), 2);
    EXPECT_EQ(pages.get_current_client(), page_of_a);

    pages.open_file_page(project, *b);
    pages.open_file_page(project, *a_again);
    EXPECT_EQ(pages.page_count(), 2);
    EXPECT_EQ(pages.get_current_file(), a.get()) << "the page already open under that name";

    pages.open_file_page(project, *a_in_other_case);
    EXPECT_EQ(pages.page_count(), 3);
    // find_page answers the tab index: A.c was the third page opened, so 2, and a_again maps to
    // a's page at 0.
    EXPECT_EQ(pages.find_page(*a_in_other_case), 2);
    EXPECT_EQ(pages.find_page(*a_again), 0);
    EXPECT_EQ(project.fetches, 0);
}

TEST_F(SourcePages, AFileIsReadFromTheServerOnlyWhileItIsNotLoaded)
{
    // The third argument false makes a record marked as not loaded, so opening it asks the host
    // for its text; the editor then shows the host's server_text.
    auto unread = source_file(QStringLiteral("main.qbc"), QString(), false);
    pages.open_file_page(project, *unread);
    EXPECT_EQ(project.fetches, 1);
    EXPECT_EQ(current_editor()->text(), project.server_text);

    // The first successful read marked the record loaded, so reopening it only switches to its
    // page.
    pages.open_file_page(project, *unread);
    EXPECT_EQ(project.fetches, 1) << "now loaded";

    // With reads failing, open_file_page still asks the host once, but it adds no page and leaves
    // the earlier page current.
    project.fetch_succeeds = false;
    auto unreadable = source_file(QStringLiteral("gone.qbc"), QString(), false);
    pages.open_file_page(project, *unreadable);
    EXPECT_EQ(project.fetches, 2);
    EXPECT_EQ(pages.page_count(), 1) << "no page for a file that could not be read";
    EXPECT_EQ(pages.find_page(*unreadable), -1);
    EXPECT_EQ(pages.get_current_file(), unread.get());
}

TEST_F(SourcePages, EditsGoIntoTheFileAndMarkItModifiedButTheFirstFillDoesNot)
{
    // The text given to source_file fills the editor when the page opens. That first fill neither
    // marks the record modified nor enters the undo history, which the second undo below confirms.
    auto file = source_file(QStringLiteral("src\\main.qbc"), QStringLiteral("x = 1\r\n"));
    pages.open_file_page(project, *file);
    EXPECT_FALSE(file->is_modified);
    EXPECT_EQ(file->text, "x = 1\r\n");
    // Right after opening, a clean page shows only the part after the last backslash: src\main.qbc
    // becomes main.qbc.
    EXPECT_EQ(caption(0), "main.qbc");

    current_editor()->insertAt(QStringLiteral("y = 2\r\n"), 1, 0);
    EXPECT_TRUE(file->is_modified);
    EXPECT_EQ(file->text, "x = 1\r\ny = 2\r\n");
    EXPECT_EQ(caption(0), "main.qbc") << "the caption waits for the window to refresh it";

    // After a refresh, a modified page shows the full name with a leading star: *src\main.qbc.
    pages.refresh_page_caption(*file);
    EXPECT_EQ(caption(0), "*src\\main.qbc");

    // Undo restores the text but not the flag.
    current_editor()->undo();
    EXPECT_EQ(file->text, "x = 1\r\n");
    EXPECT_TRUE(file->is_modified) << "only a save clears the mark";
    current_editor()->undo();
    EXPECT_EQ(current_editor()->text(), "x = 1\r\n") << "the first fill cannot be undone";

    // Clears the flag the way a save would. After the refresh the caption is the full name without
    // a star, unlike the short name shown right after opening.
    file->is_modified = false; // saved
    pages.refresh_page_caption(*file);
    EXPECT_EQ(caption(0), "src\\main.qbc");
}

TEST_F(SourcePages, PagesAreFoundByIndexAndTheCurrentTab)
{
    // Before any page exists, every lookup answers null instead of failing.
    EXPECT_EQ(pages.get_current_file(), nullptr);
    EXPECT_EQ(pages.get_current_client(), nullptr);
    EXPECT_EQ(pages.get_file_of_page(0), nullptr);

    auto a = source_file(QStringLiteral("a.c"));
    auto b = source_file(QStringLiteral("b.c"));
    pages.open_file_page(project, *a);
    pages.open_file_page(project, *b);
    EXPECT_EQ(pages.get_file_of_page(0), a.get());
    EXPECT_EQ(pages.get_file_of_page(1), b.get());
    // Indexes outside 0 to page_count()-1, including -1, also answer null.
    EXPECT_EQ(pages.get_file_of_page(pages.page_count()), nullptr);
    EXPECT_EQ(pages.get_file_of_page(-1), nullptr);
    // Each page keeps the host it was opened with.
    EXPECT_EQ(pages.get_current_client()->project(), &project);
}

TEST_F(SourcePages, ClosingAPageFreesItAndLeavesTheOthers)
{
    auto a = source_file(QStringLiteral("a.c"));
    auto b = source_file(QStringLiteral("b.c"));
    pages.open_file_page(project, *a);
    pages.open_file_page(project, *b);
    // QPointer turns null when the page object is deleted, which proves that close_file_page frees
    // the widget rather than only removing the tab.
    const QPointer<Tfr_client_file> page_of_b = pages.get_current_client();

    pages.close_file_page(*b);
    EXPECT_TRUE(page_of_b.isNull());
    EXPECT_EQ(pages.page_count(), 1);
    // With b's tab gone, the remaining page, a, becomes current.
    EXPECT_EQ(pages.get_current_file(), a.get());

    // Closing a record that has no page leaves the pages as they were.
    pages.close_file_page(*b);
    EXPECT_EQ(pages.page_count(), 1) << "a file without a page changes nothing";
}

TEST_F(SourcePages, CtrlTabMovesToTheNextPage)
{
    auto a = source_file(QStringLiteral("a.c"));
    auto b = source_file(QStringLiteral("b.c"));
    pages.open_file_page(project, *a);
    pages.open_file_page(project, *b);
    // Key clicks reach the editor only once the window is shown and active, hence the wait. The
    // assertion stops the test if the window never becomes active.
    pages.show();
    QApplication::setActiveWindow(&pages);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
    current_editor()->setFocus();

    // From the last page (b, index 1), Ctrl+Tab wraps around to page 0; a second press goes back
    // to b.
    QTest::keyClick(current_editor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.get_current_file(), a.get());
    QTest::keyClick(current_editor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.get_current_file(), b.get());
}

// Each case opens, checks and closes its own page, so every file gets a fresh editor. The
// extension is matched case-sensitively as written: .qbc, .bas and the b-family extensions pick
// t_basic_lexer, while A.BAS, a.Qbc, the C extensions and a name without an extension get
// QsciLexerCPP.
TEST_F(SourcePages, TheHighlighterFollowsTheExtensionAsWritten)
{
    struct Case
    {
        const char *name;
        bool basic;
    };
    const Case cases[] = {
        {"main.qbc", true}, {"a.bas", true}, {"a.b+", true},  {"x.b++", true},  {"a.bpp", true},
        {"a.bxx", true},    {"a.bh", true},  {"A.BAS", false}, {"a.Qbc", false}, {"main.c", false},
        {"x.cpp", false},   {"x.h", false},  {"Makefile", false},
    };
    for (const Case &c : cases) {
        auto file = source_file(QString::fromUtf8(c.name));
        pages.open_file_page(project, *file);
        const QsciLexer *lexer = current_editor()->lexer();
        // The two checks together show that the editor has exactly one of the two lexers, never
        // neither.
        EXPECT_EQ(qobject_cast<const t_basic_lexer *>(lexer) != nullptr, c.basic) << c.name;
        EXPECT_EQ(qobject_cast<const QsciLexerCPP *>(lexer) != nullptr, !c.basic) << c.name;
        pages.close_file_page(*file);
    }
}

TEST_F(SourcePages, ARenamedFileGetsTheHighlighterOfItsNewName)
{
    auto file = source_file(QStringLiteral("new1.bas"), QStringLiteral("#define LED 13\r\n"));
    pages.open_file_page(project, *file);
    QsciScintilla *editor = current_editor();
    // SCI_COLOURISE from 0 to -1 styles the whole document at once, so the Basic lexer has set its
    // indicator at position 0 before the rename.
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    // Reads the lexer's frame indicator at position 0; a nonzero value means the preprocessor line
    // is framed.
    const auto framed = [editor] {
        return editor->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, t_basic_lexer::frame_indicator, 0L);
    };
    ASSERT_NE(framed(), 0) << "the preprocessor line is framed";
    const QPointer<QsciLexer> before = editor->lexer();

    // Renaming the record does not switch lexers by itself. apply_highlighter must be called to
    // pick a lexer from the new name.
    file->name = QStringLiteral("src\\main.c");
    pages.get_current_client()->apply_highlighter();
    EXPECT_NE(qobject_cast<QsciLexerCPP *>(editor->lexer()), nullptr);
    // The QPointer to the old lexer goes null, so the page deletes the lexer it replaces. Its
    // indicator is cleared too, and changing the highlighter does not mark the record modified.
    EXPECT_TRUE(before.isNull()) << "the old highlighter is freed";
    EXPECT_EQ(framed(), 0) << "and its frames are gone";
    EXPECT_FALSE(file->is_modified);
}

TEST_F(SourcePages, TheEditorHighlightsTheCaretLineOnTheWindowColour)
{
    auto file = source_file(QStringLiteral("main.c"));
    pages.open_file_page(project, *file);
    QsciScintilla *editor = current_editor();
    // Checks the editor's setup: the caret-line highlight is on with a fixed colour, and the C++
    // lexer's default paper comes from the application palette's Base role.
    EXPECT_TRUE(editor->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    // Scintilla keeps colours as blue-green-red values.
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK), 0xF0FBFF);
    EXPECT_EQ(editor->lexer()->paper(QsciLexerCPP::Default), QApplication::palette().color(QPalette::Base));
}

// Cut, Copy and Paste are enabled only while the editor has keyboard focus. The line edit on the
// same window takes focus elsewhere, and the window must be active for focus changes to count.
TEST_F(SourcePages, CutCopyAndPasteWorkOnlyWhileTheEditorHasTheFocus)
{
    auto file = source_file(QStringLiteral("main.c"), QStringLiteral("abc def"));
    pages.open_file_page(project, *file);
    QLineEdit elsewhere(&pages);
    pages.show();
    QApplication::setActiveWindow(&pages);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
    Tfr_client_file *page = pages.get_current_client();
    QMenu *menu = child<QMenu>(*page, "pm_editor");
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries << action->text();
    // Empty texts are separators, and the order of the entries is checked as well.
    EXPECT_EQ(entries, QStringList({"Cut", "Copy", "Paste", "", "Go to Position", "", "Check Syntax (local)"}));
    auto *cut = child<QAction>(*page, "ac_cut");
    auto *copy = child<QAction>(*page, "ac_copy");
    auto *paste = child<QAction>(*page, "ac_paste");

    elsewhere.setFocus();
    for (const QAction *action : {cut, copy, paste})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();

    QsciScintilla *editor = current_editor();
    editor->setFocus();
    for (const QAction *action : {cut, copy, paste})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();

    editor->setSelection(0, 0, 0, 3);
    cut->trigger();
    EXPECT_EQ(file->text, " def");
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    // Column 4 is the end of the four characters " def", so paste appends abc there.
    editor->setCursorPosition(0, 4);
    paste->trigger();
    EXPECT_EQ(file->text, " defabc");

    elsewhere.setFocus();
    EXPECT_FALSE(paste->isEnabled());

    // A right click on the editor's viewport must open the page's pm_editor menu. The test closes
    // the menu so that no popup is left open.
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, QPoint(40, 10), editor->viewport()->mapToGlobal(QPoint(40, 10)));
    QApplication::sendEvent(editor->viewport(), &right_click);
    EXPECT_TRUE(menu->isVisible()) << "the page's popup, not the editor's own";
    menu->close();
}

TEST_F(SourcePages, SearchingWithoutAPageBeeps)
{
    // With no page open, on_search has nowhere to search and beeps once.
    pages.on_search(QStringLiteral("x"), QString(), t_search_option::find_continue);
    EXPECT_EQ(ui.count("beep"), 1);

    auto file = source_file(QStringLiteral("main.c"), QStringLiteral("int x;"));
    pages.open_file_page(project, *file);
    // find_continue selects the next match. int x; holds a single x, so the second search finds
    // nothing and beeps.
    pages.on_search(QStringLiteral("x"), QString(), t_search_option::find_continue);
    EXPECT_EQ(current_editor()->selectedText(), "x");
    EXPECT_EQ(ui.count("beep"), 1);
    pages.on_search(QStringLiteral("x"), QString(), t_search_option::find_continue);
    EXPECT_EQ(ui.count("beep"), 2) << "nothing more to find";
}

TEST_F(SourcePages, ReplaceAllGoesIntoTheFileAndUndoesInOneStep)
{
    auto file = source_file(QStringLiteral("main.c"), QStringLiteral("a b a b a"));
    pages.open_file_page(project, *file);

    // replace_all replaces every a in one pass and writes the result into the record; a single
    // undo takes back all three replacements.
    pages.on_search(QStringLiteral("a"), QStringLiteral("aa"), t_search_option::replace_all);
    EXPECT_EQ(file->text, "aa b aa b aa");
    EXPECT_TRUE(file->is_modified);
    current_editor()->undo();
    EXPECT_EQ(file->text, "a b a b a");

    // Reset, so the next step shows that a replace matching nothing leaves the flag alone and
    // beeps instead.
    file->is_modified = false;
    pages.on_search(QStringLiteral("c"), QStringLiteral("d"), t_search_option::replace_all);
    EXPECT_FALSE(file->is_modified) << "nothing replaced, nothing changed";
    EXPECT_EQ(ui.count("beep"), 1);
}
