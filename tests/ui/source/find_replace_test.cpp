/*
 * Checks the find and replace panel: which actions it enables, how its controls map to option
 * bits, what each action, button and F3 hands to on_search, the two combo-box histories, and its
 * layout inside a 150-pixel tabbed area. Joined to a page set, it also checks the searches run on
 * the current editor page, with their beeps and status text. The FindReplace fixture records each
 * on_search call as a Search and answers true; FindReplaceOnPages passes each call to the page set
 * instead, so the search really runs.
 */
#include "source_editor_fixtures.h"

#include "ui/source/frame_client_file.h"
#include "ui/source/frame_find_replace.h"
#include "ui/source/frame_source_pages.h"

#include "fake_ui_services.h"
#include "find_child.h"
#include "user_input.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

// One on_search call, with the options as an integer, so whole lists of calls compare with ==.
struct Search
{
    QString find;
    QString replace;
    unsigned options;

    bool operator==(const Search &) const = default;
};

// Lets gtest print a Search in a failed comparison, with the options in hex to match the test
// literals.
void PrintTo(const Search &s, std::ostream *os)
{
    *os << '"' << s.find.toStdString() << "\" \"" << s.replace.toStdString() << "\" 0x" << std::hex << s.options;
}

class FindReplace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Answers true to every search, so the panel always sees success.
        frame.on_search = [this](const QString &find, const QString &replace, t_search_options options) {
            searches.push_back({find, replace, options.toInt()});
            return true;
        };
    }

    QComboBox *box(const char *name) { return child<QComboBox>(frame, name); }
    QCheckBox *check(const char *name) { return child<QCheckBox>(frame, name); }
    QAction *action(const char *name) { return child<QAction>(frame, name); }
    static QStringList history(const QComboBox *box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    Tf_fr_find_replace frame;
    std::vector<Search> searches;
};

// The panel searching the current page of a page set, as in a project window.
class FindReplaceOnPages : public FindReplace
{
protected:
    void SetUp() override
    {
        // Sets on_search without FindReplace's recording callback. searches stays empty in these
        // tests, and the results show in the editor, the file record and the beep count.
        frame.on_search = [this](const QString &find, const QString &replace, t_search_options options) {
            return pages.on_search(find, replace, options);
        };
    }

    FakeUiServices ui;
    FakeSourceHost project;
    Tfr_source_pages pages;
};

} // namespace

TEST_F(FindReplace, TheActionsNeedASearchText)
{
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    for (const char *name : {"ac_find_next", "ac_replace", "ac_replace_all"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    // F3 is sent to the find box itself. While the box is empty nothing reaches on_search.
    QTest::keyClick(box("cb_find"), Qt::Key_F3);
    EXPECT_TRUE(searches.empty()) << "F3 does nothing without a search text";

    box("cb_find")->setEditText(QStringLiteral("x"));
    for (const char *name : {"ac_find_next", "ac_replace", "ac_replace_all"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    QTest::keyClick(box("cb_find"), Qt::Key_F3);
    // With all controls off the options are 0x800, the value every case of the next test builds
    // on.
    EXPECT_EQ(searches, std::vector<Search>({{"x", "", 0x800}}));

    box("cb_find")->setEditText(QString());
    EXPECT_FALSE(action("ac_replace_all")->isEnabled());
}

TEST_F(FindReplace, TheOptionsFollowTheControls)
{
    struct Case
    {
        bool case_sensitive;
        bool whole_word;
        bool backward;
        bool from_top;
        unsigned options;
    };
    // Each control adds its own bit to 0x800: case 0x1, whole word 0x2, backward 0x4, from top
    // 0x8. All four together give 0x80F.
    const Case cases[] = {
        {false, false, false, false, 0x800}, {true, false, false, false, 0x801}, {false, true, false, false, 0x802},
        {false, false, true, false, 0x804},  {false, false, false, true, 0x808}, {false, false, true, true, 0x80C},
        {true, true, true, true, 0x80F},
    };
    for (const Case &c : cases) {
        check("cb_case_sensitve")->setChecked(c.case_sensitive);
        check("cb_whole_word_only")->setChecked(c.whole_word);
        // Index 1 of the direction box is backward.
        box("cb_direction")->setCurrentIndex(c.backward ? 1 : 0);
        check("cb_search_from_top")->setChecked(c.from_top);
        EXPECT_EQ(frame.search_options().toInt(), c.options) << std::hex << c.options;
    }
}

TEST_F(FindReplace, EachActionHandsOnTheTextsWithItsFlags)
{
    box("cb_find")->setEditText(QStringLiteral("abc"));
    box("cb_replace_text")->setEditText(QStringLiteral("xyz"));
    box("cb_direction")->setCurrentIndex(1);
    action("ac_find_next")->trigger();
    action("ac_replace")->trigger();
    action("ac_replace_all")->trigger();
    // Backward gives 0x804 on each call. Replace adds 0x20 on top of it, and replace all adds
    // 0x40.
    EXPECT_EQ(searches, std::vector<Search>({{"abc", "xyz", 0x804}, {"abc", "xyz", 0x824}, {"abc", "xyz", 0x844}}));
}

TEST_F(FindReplace, TheHistoriesKeepEachTextOnce)
{
    QComboBox *find = box("cb_find");
    QComboBox *replace = box("cb_replace_text");
    find->setEditText(QStringLiteral("abc"));
    replace->setEditText(QStringLiteral("xyz"));
    action("ac_find_next")->trigger();
    // Two finds of the same text leave one history entry.
    action("ac_find_next")->trigger();
    EXPECT_EQ(history(find), QStringList{"abc"});
    EXPECT_EQ(history(replace), QStringList()) << "Find next leaves the replacement out";

    action("ac_replace")->trigger();
    action("ac_replace_all")->trigger();
    EXPECT_EQ(history(replace), QStringList{"xyz"});

    // "ABC" differs from "abc" only in case, yet it gets its own entry, appended after the earlier
    // one.
    find->setEditText(QStringLiteral("ABC"));
    replace->setEditText(QStringLiteral("uvw"));
    action("ac_replace_all")->trigger();
    EXPECT_EQ(history(find), QStringList({"abc", "ABC"})) << "letter case counts";
    EXPECT_EQ(history(replace), QStringList({"xyz", "uvw"}));
    EXPECT_EQ(find->currentText(), "ABC");
    EXPECT_EQ(replace->currentText(), "uvw");
}

TEST_F(FindReplace, ButtonsSearchAndFillTheHistoriesOnlyWithASearchEvent)
{
    struct Case
    {
        const char *what;
        bool has_event;
        const char *button;
        const char *replacement;
        QStringList find_history;
        QStringList replace_history;
        size_t searches;
    };
    const Case cases[] = {
        {"Find next without an event", false, "btn_find_next", "xyz", {}, {}, 0},
        {"Replace without an event", false, "btn_replace", "xyz", {}, {}, 0},
        {"Replace all without an event", false, "btn_replace_all", "xyz", {}, {}, 0},
        {"an empty replacement is remembered once", true, "btn_replace", "", {"abc"}, {""}, 2},
        {"and so by Replace all", true, "btn_replace_all", "", {"abc"}, {""}, 2},
        {"Find next never remembers the replacement", true, "btn_find_next", "", {"abc"}, {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tf_fr_find_replace panel;
        std::vector<Search> asked;
        // Without this the panel has no on_search, and clicks must neither search nor remember
        // texts.
        if (c.has_event) {
            panel.on_search = [&asked](const QString &find, const QString &replace, t_search_options options) {
                asked.push_back({find, replace, options.toInt()});
                return true;
            };
        }
        panel.resize(900, 120);
        panel.show();
        ASSERT_TRUE(activate_window(panel));
        // The texts are typed into the line edits and the buttons are clicked, so the button
        // wiring is covered too, not only the actions.
        retype(child<QComboBox>(panel, "cb_find")->lineEdit(), QStringLiteral("abc"));
        retype(child<QComboBox>(panel, "cb_replace_text")->lineEdit(), QString::fromLatin1(c.replacement));
        // Two clicks give two searches but one history entry. An empty replacement is remembered
        // as an empty item.
        for (int i = 0; i < 2; ++i)
            click_button(child<QToolButton>(panel, c.button));
        EXPECT_EQ(asked.size(), c.searches);
        EXPECT_EQ(history(child<QComboBox>(panel, "cb_find")), c.find_history);
        EXPECT_EQ(history(child<QComboBox>(panel, "cb_replace_text")), c.replace_history);
    }
}

TEST_F(FindReplace, ThePanelIsUsableInTheBottomAreaOfAProjectWindow)
{
    // The project window's bottom area: 150 pixels high, tabs, the panel on its "Search" tab.
    QWidget area;
    area.resize(900, 150);
    auto *tabs = new QTabWidget(&area);
    (new QVBoxLayout(&area))->addWidget(tabs);
    auto *search = new QWidget(tabs);
    (new QVBoxLayout(search))->setContentsMargins(0, 0, 0, 0);
    tabs->addTab(search, QStringLiteral("Search"));
    auto *panel = new Tf_fr_find_replace(search);
    search->layout()->addWidget(panel);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    std::vector<QWidget *> controls;
    for (const char *name : {"cb_find", "cb_replace_text", "cb_direction"})
        controls.push_back(child<QComboBox>(*panel, name));
    for (const char *name : {"cb_whole_word_only", "cb_case_sensitve", "cb_search_from_top"})
        controls.push_back(child<QCheckBox>(*panel, name));
    for (QLabel *label : panel->findChildren<QLabel *>())
        controls.push_back(label);
    for (const char *name : {"btn_find_next", "btn_replace", "btn_replace_all"})
        controls.push_back(child<QToolButton>(*panel, name));
    for (QWidget *control : controls) {
        // A control without an object name, such as a label may be, is traced by its text
        // property.
        const QString what = control->objectName().isEmpty() ? control->property("text").toString()
                                                              : control->objectName();
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(control);
        EXPECT_TRUE(control->isVisibleTo(&area)) << "shown, not folded away";
        // A height or width below the size hint would mean a squashed control or a cut caption in
        // the 150-pixel area.
        EXPECT_GE(control->height(), control->sizeHint().height()) << "not squashed";
        EXPECT_GE(control->width(), control->sizeHint().width()) << "its caption whole";
        // The control's rectangle in area coordinates. It must lie wholly inside, so nothing is
        // clipped at the area's edges.
        const QRect inside(control->mapTo(&area, QPoint(0, 0)), control->size());
        EXPECT_TRUE(area.rect().contains(inside)) << "within the area";
    }
    for (const char *name : {"cb_find", "cb_replace_text"})
        EXPECT_GE(child<QComboBox>(*panel, name)->width(), 200) << name << ": room for a text";
}

TEST_F(FindReplaceOnPages, SearchesRunOnTheCurrentPage)
{
    auto file = source_file(QStringLiteral("main.c"), QStringLiteral("one two one two"));
    pages.open_file_page(project, *file);
    auto *editor = child<QsciScintilla>(*pages.get_current_client(), "editor");

    box("cb_find")->setEditText(QStringLiteral("one"));
    box("cb_direction")->setCurrentIndex(1);
    check("cb_search_from_top")->setChecked(true);
    // Backward from the top starts at the end, so the first match is the last "one", at 8.
    action("ac_find_next")->trigger();
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 8) << "the last match";

    // With from top off, the replace searches backward from the found match. It rewrites the "one"
    // at 0, not the selected one at 8, and the file record sees the change.
    check("cb_search_from_top")->setChecked(false);
    box("cb_replace_text")->setEditText(QStringLiteral("1"));
    action("ac_replace")->trigger();
    EXPECT_EQ(file->text, "1 two one two");
    // After that replace the caret is at 0 with nothing before it, so this replace finds nothing
    // and the page set beeps once.
    action("ac_replace")->trigger();
    EXPECT_EQ(ui.count("beep"), 1);
}

TEST_F(FindReplaceOnPages, ASearchThatFindsNothingBeepsAndSaysNotFoundUntilOneFinds)
{
    auto file = source_file(QStringLiteral("main.c"), QStringLiteral("one two"));
    pages.open_file_page(project, *file);
    frame.resize(900, 150);
    frame.show();
    ASSERT_TRUE(activate_window(frame));
    auto *status = child<QLabel>(frame, "lbl_search_status");
    EXPECT_TRUE(status->text().isEmpty());

    struct Step
    {
        const char *find;
        const char *status;
        int beeps;
    };
    // A miss writes "Not found" and beeps each time; a hit clears the status and doesn't beep.
    const Step steps[] = {
        {"three", "Not found", 1},
        {"three", "Not found", 2}, // said again, and beeped again
        {"two", "", 2},
        {"two", "Not found", 3}, // the search goes on from the match: nothing after it
        {"one", "Not found", 4},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.find);
        QLineEdit *find = box("cb_find")->lineEdit();
        // The text is retyped only when it changes, so a repeated step searches on from where the
        // last one left the selection.
        if (find->text() != QLatin1String(step.find))
            retype(find, QString::fromLatin1(step.find));
        QTest::keyClick(find, Qt::Key_F3);
        EXPECT_EQ(status->text(), QString::fromLatin1(step.status));
        EXPECT_EQ(frame.status_text(), QString::fromLatin1(step.status));
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(ui.count("beep"), step.beeps);
    }

    // Searched from the top, "one" is found again and the words go.
    click_button(check("cb_search_from_top"));
    QTest::keyClick(box("cb_find")->lineEdit(), Qt::Key_F3);
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_EQ(ui.count("beep"), 4);
}
