// The project window's panels and dialogs on their own: the output panel's classification and
// trimming, the COM port window with a scripted port list, the project title, and the build
// options list editors.
#include "fake_ui_services.h"
#include "find_child.h"
#include "hostile_names.h"
#include "port_cases.h"
#include "qt_printers.h"
#include "string_list_printer.h"
#include "user_input.h"
#include "window_png.h"
#include "window_script.h"

#include "model/typed_password_masks.h"
#include "model/ui_services.h"
#include "project/project_title.h"
#include "protocol/soap_records.h"
#include "ui/common/report_list.h"
#include "ui/project/form_project_title.h"
#include "ui/project/form_select_com_port.h"
#include "ui/project/frame_build_options.h"
#include "ui/project/frame_list_array_system_library.h"
#include "ui/project/frame_output.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>

namespace {

// A target whose one execution record holds the lines.
std::unique_ptr<t_soap_target> target_with_lines(const QStringList &out, const QStringList &errors = {})
{
    // Each call builds one execution record and nothing else, so the tests below reach it as
    // get_item(0) when they change its name or command after the fact.
    auto target = std::make_unique<t_soap_target>();
    // append() hands back a reference to the new record, which is filled in place; its name and
    // command become the two rows above the message lines in the panel.
    t_soap_execution &record = target->array_execution->append();
    record.name = QStringLiteral("compile");
    record.execute = QStringLiteral("gcc -c main.c");
    // Lines are stored as given, empty ones too, so the panel's rule that drops empty record lines
    // is what the tests see, not a filter here.
    for (const QString &line : out)
        record.array_std_out->append(line);
    for (const QString &line : errors)
        record.array_std_error->append(line);
    return target;
}

// Whether the picture is drawn in the node's row of the tree as it paints now: every opaque
// pixel of the picture at one place of the row.
bool row_shows_picture(QTreeWidget &tree, QTreeWidgetItem *node, const QPixmap &picture)
{
    // Only the node's rectangle of the viewport is grabbed, as painted now; both images go to
    // ARGB32 so that pixel() returns comparable values on each side.
    const QImage row = tree.viewport()->grab(tree.visualItemRect(node)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage wanted = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    // Every placement where the picture fits wholly inside the row is tried: a 16×16 picture in a
    // 600×20 row gives 5 tops times 585 lefts, 2925 placements.
    for (int top = 0; top + wanted.height() <= row.height(); ++top) {
        for (int left = 0; left + wanted.width() <= row.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < wanted.height(); ++y) {
                for (int x = 0; same && x < wanted.width(); ++x) {
                    const QRgb pixel = wanted.pixel(x, y);
                    // Pixels that are not fully opaque blend with whatever lies under them, so
                    // only opaque ones must match exactly; a picture that is transparent
                    // everywhere would match at the first placement.
                    same = qAlpha(pixel) < 255 || row.pixel(left + x, top + y) == pixel;
                }
            }
            // Any one matching placement is enough, so a row that shows several pictures answers
            // true for each of them.
            if (same)
                return true;
        }
    }
    return false;
}

} // namespace

// Walks one item through the whole life of a run (begin, results, end, finish) and checks each
// line's mark and the item's worst-message mark.
TEST(OutputPanel, LinesAreClassifiedAndAnErrorMarkStays)
{
    QWidget host;
    Tfr_output output(&host);
    using mark = Tfr_output::t_mark;
    // The 2 is the count of steps the run expects; the busy sign stays until finish().
    output.begin_run(QStringLiteral("Build"), 2);
    EXPECT_TRUE(output.busy_shown());
    output.begin_item(QStringLiteral("Compile File : main.c"));
    // Three out lines and three error lines; the empty out line is dropped, leaving five message
    // rows, out lines first and then error lines.
    const auto target = target_with_lines(
        {QStringLiteral("main.c:3: warning: unused x"), QString(), QStringLiteral("main.c:4: Warning: not one")},
        {QStringLiteral("main.c:5: error: undeclared"), QStringLiteral("main.c:6: warning: later"),
         QStringLiteral("both warning: and error: here")});
    output.add_results(*target);
    QTreeWidgetItem *item = output.tree()->topLevelItem(0);
    // The tree nests item, then record name ("compile"), then command ("gcc -c main.c"), then the
    // message lines under the command.
    QTreeWidgetItem *command = item->child(0)->child(0);
    ASSERT_EQ(command->childCount(), 5) << "empty lines are skipped";
    // "Warning:" with a capital gives no mark, so the match is case-sensitive; the last line holds
    // both words and is marked error, so error outranks warning within a line.
    const mark expected[] = {mark::warning, mark::none, mark::error, mark::warning, mark::error};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Tfr_output::mark(command->child(i)), expected[i]) << command->child(i)->text(0).toStdString();
    // The state mark keeps the worst message seen so far: the warning at main.c:6 comes after the
    // error and leaves it at error.
    EXPECT_EQ(Tfr_output::state_mark(item), mark::error) << "a later warning does not switch it back";
    EXPECT_TRUE(output.warning_shown());
    EXPECT_TRUE(output.error_shown());
    // end_item sets the item's own mark (failure here), which is kept apart from the state mark of
    // its messages.
    output.end_item(false);
    EXPECT_EQ(Tfr_output::mark(item), mark::failure);
    output.finish();
    EXPECT_FALSE(output.busy_shown());
    EXPECT_EQ(output.message(), QStringLiteral("Finished."));
    // all_lines() lists rows depth-first, item and its descendants before the next top-level row,
    // ending with the "Finished." row that finish() adds.
    EXPECT_EQ(output.all_lines(),
              (QStringList{"Compile File : main.c", "compile", "gcc -c main.c", "main.c:3: warning: unused x",
                           "main.c:4: Warning: not one", "main.c:5: error: undeclared", "main.c:6: warning: later",
                           "both warning: and error: here", "Finished."}));
}

TEST(OutputPanel, ARecordWithoutANameOrACommandAddsNoEmptyRow)
{
    // One record's name and command, and the rows expected under the item when the record holds
    // only the refusal line.
    struct Case
    {
        const char *name;
        const char *execute;
        QStringList shown; // under the item
    };
    const QString refusal = QStringLiteral("compiler msp430-gcc is not installed on the server");
    // The four cases cover name only, command only, neither and both; an empty name or command
    // must leave no blank row.
    const Case cases[] = {
        {"compile main.c", "", {"compile main.c", refusal}},
        {"", "gcc -c main.c", {"gcc -c main.c", refusal}},
        {"", "", {refusal}},
        {"compile main.c", "gcc -c main.c", {"compile main.c", "gcc -c main.c", refusal}},
    };
    // A new panel for each case, so rows from one case never count in the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.execute);
        QWidget host;
        Tfr_output output(&host);
        output.begin_run(QStringLiteral("Build Target : LaunchPad"), 1);
        output.begin_item(QStringLiteral("LaunchPad"));
        auto target = target_with_lines({}, {refusal});
        // The helper's "compile" and "gcc -c main.c" are overwritten here, empty strings included.
        target->array_execution->get_item(0).name = QString::fromLatin1(c.name);
        target->array_execution->get_item(0).execute = QString::fromLatin1(c.execute);
        output.add_results(*target);
        output.end_item(false);
        // The item's own caption comes first, then only the non-empty parts of the record, then
        // the refusal.
        EXPECT_EQ(output.all_lines(), QStringList{"LaunchPad"} + c.shown);
        // However many rows the record makes, they all hang under the single item; nothing leaks
        // to the top level.
        EXPECT_EQ(output.tree()->topLevelItemCount(), 1) << "every row under the item";
        EXPECT_EQ(Tfr_output::mark(output.tree()->topLevelItem(0)), Tfr_output::t_mark::failure);
    }

    // Without an item the rows start at the top level.
    QWidget host;
    Tfr_output output(&host);
    auto target = target_with_lines({}, {refusal});
    // Only the command is cleared, so the name "compile" still shows and the command row is left
    // out.
    target->array_execution->get_item(0).execute.clear();
    output.add_results(*target);
    EXPECT_EQ(output.all_lines(), (QStringList{"compile", refusal}));
}

// Captions, steps, records, commands and sections name files, boards and tools: they show
// their control and direction characters as U+FFFD. Output lines keep their tabs and direction
// characters, show every other control character so, and are classified as before.
TEST(OutputPanel, NamesShowTheirControlAndDirectionCharactersAndLinesTheirControlCharacters)
{
    // The replacement character stands in for each removed control or direction character, one for
    // one.
    const QChar shown = QChar::ReplacementCharacter;
    const QString posing = QStringLiteral("main") + QChar(0x202E) + QStringLiteral("c.exe");
    const QString posing_shown = QStringLiteral("main") + shown + QStringLiteral("c.exe");
    QWidget host;
    Tfr_output output(&host);
    // The newline in the caption is replaced too, not broken into two captions, so the caption
    // ends in replacement character, ": Uno".
    output.begin_run(QStringLiteral("Compile File : ") + posing + QStringLiteral("\n: Uno"), 1);
    EXPECT_EQ(output.caption(), QStringLiteral("Compile File : ") + posing_shown + shown + QStringLiteral(": Uno"));
    output.begin_item(QStringLiteral("Compile File : ") + posing);
    const QString quoted = QStringLiteral("  int x = 1; // ") + QChar(0x2067) + QStringLiteral("note") + QChar(0x2069);
    // A line that ends the DOS way shows without a mark; a carriage return inside one shows.
    auto target = target_with_lines({QStringLiteral("main.c:3:\twarning: \x1b[1munused\x1b[m x"), quoted},
                                    {QStringLiteral("main.c:5: error: stray\r"),
                                     QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b\r\rc")});
    // Record names and commands follow the names rule, so the tab between the command's arguments
    // is replaced even though output lines keep tabs.
    target->array_execution->get_item(0).name = QStringLiteral("compile ") + posing;
    target->array_execution->get_item(0).execute = QStringLiteral("gcc -c ") + posing + QStringLiteral("\t-o x");
    output.add_results(*target);
    output.end_item(false);
    // The section caption is a name too: its ESC and BEL each become one replacement character.
    output.begin_section(QStringLiteral("avrdude -P tty\x1b]0;owned\a"));
    // add_text splits at the CR LF pair, so "writing…done" and "verify…ok" are two rows; the
    // backspaces and U+0085 are replaced rather than obeyed or split on.
    output.add_text(QStringLiteral("writing\b\bdone\r\nverify") + QChar(0x0085) + QStringLiteral("ok"));
    EXPECT_EQ(output.all_lines(),
              (QStringList{QStringLiteral("Compile File : ") + posing_shown, QStringLiteral("compile ") + posing_shown,
                           QStringLiteral("gcc -c ") + posing_shown + shown + QStringLiteral("-o x"),
                           QStringLiteral("main.c:3:\twarning: ") + shown + QStringLiteral("[1munused") + shown + QStringLiteral("[m x"),
                           quoted, QStringLiteral("main.c:5: error: stray"),
                           QStringLiteral("a") + shown + QStringLiteral("b") + shown + shown + QStringLiteral("c"),
                           QStringLiteral("avrdude -P tty") + shown + QStringLiteral("]0;owned") + shown,
                           QStringLiteral("writing") + shown + shown + QStringLiteral("done"),
                           QStringLiteral("verify") + shown + QStringLiteral("ok")}));
    // The command keeps four message rows: two out lines and two error lines, with the error row
    // still marked after its carriage return was dropped.
    QTreeWidgetItem *command = output.tree()->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(command->childCount(), 4);
    EXPECT_EQ(Tfr_output::mark(command->child(0)), Tfr_output::t_mark::warning);
    EXPECT_EQ(Tfr_output::mark(command->child(2)), Tfr_output::t_mark::error);
}

// Registers a password as typed by a logged-in account and checks that captions, items, records,
// commands, sections and tool text all show it masked.
TEST(OutputPanel, EveryTextShowsThePasswordsOfTheLoggedInAccountsMasked)
{
    const t_typed_password_masks::t_entry typed = typed_password_masks().add(QStringLiteral("Open_sesame_7"));
    QWidget host;
    Tfr_output output(&host);
    output.begin_run(QStringLiteral("Build OPEN_SESAME_7"), 1);
    // The caption holds the password in capitals and is still masked, so the match ignores case;
    // the 13-character password becomes eight stars, so the mask does not tell its length.
    EXPECT_EQ(output.caption(), QStringLiteral("Build ********"));
    output.begin_item(QStringLiteral("item open_sesame_7"));
    // An echo broken over two lines of a record joins them into one.
    auto target = target_with_lines({QStringLiteral("echo Open_ses"), QStringLiteral("ame_7 done"), QStringLiteral("next")},
                                    {QStringLiteral("main.c:1:2: error: #error OPEN_SESAME_7")});
    target->array_execution->get_item(0).name = QStringLiteral("compile Open_sesame_7");
    target->array_execution->get_item(0).execute = QStringLiteral("gcc -DPW=Open_sesame_7");
    // The two out lines "echo Open_ses" and "ame_7 done" form one masked row, "echo ********
    // done", and "next" stays a row of its own.
    output.add_results(*target);
    // The CR LF inside the section caption falls in the middle of the password; the caption is
    // masked as one text and shows as "tool ********".
    output.begin_section(QStringLiteral("tool open_\r\nsesame_7"));
    // A tool's lines keep their rows, the part of the password in each masked.
    output.add_text(QStringLiteral("said Open_ses\r\name_7\r\nbye"));
    EXPECT_EQ(output.all_lines(),
              (QStringList{"item ********", "compile ********", "gcc -DPW=********", "echo ******** done", "next",
                           "main.c:1:2: error: #error ********", "tool ********", "said ********", "********", "bye"}));
}

// A run's lines come one at a time and are masked as one text: a row shown before the line that
// completes a password begun in it is made again, and so is a copy of it that the clipboard
// still holds.
TEST(OutputPanel, APasswordARunPrintsOverSeveralLinesIsMaskedInTheRowsShownBefore)
{
    // The password is made of two halves with accented letters, so a row holding only the first
    // half cannot be masked until the second arrives.
    const QString half = QStringLiteral("Cr\u00E8me_");
    const QString rest = QStringLiteral("Br\u00FBl\u00E9e9");
    const t_typed_password_masks::t_entry typed = typed_password_masks().add(half + rest);
    QWidget host;
    host.resize(640, 480);
    Tfr_output output(&host);
    host.show();
    // The panel must be on screen for the item context menu used below to be chosen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTreeWidget &tree = *output.tree();
    QClipboard &clipboard = *QApplication::clipboard();
    output.begin_run(QStringLiteral("Uploading Target : This PC"), 1);
    output.begin_item(QStringLiteral("This PC"));
    output.begin_section(QStringLiteral("./hello"));
    QTreeWidgetItem *section = tree.topLevelItem(0)->child(0);
    // Reads the section's rows afresh on every call, so each check sees rows rewritten after they
    // were first shown.
    const auto rows = [section] {
        QStringList texts;
        for (int i = 0; i < section->childCount(); ++i)
            texts << section->child(i)->text(0);
        return texts;
    };

    output.add_text(QStringLiteral("user ") + half);
    ASSERT_EQ(section->childCount(), 1);
    ASSERT_TRUE(choose_from_item_menu(tree, section->child(0), QStringLiteral("Copy Selected Line")));
    // At this point the row holds only half a password, so the copy keeps the plain text.
    EXPECT_EQ(clipboard.text(), QStringLiteral("user ") + half) << "half a password is no password";
    // The line that finishes the password rewrites the earlier row as well: "user " plus half
    // becomes "user ********".
    output.add_text(rest + QStringLiteral(" ok"));
    EXPECT_EQ(rows(), (QStringList{"user ********", "******** ok"}));
    EXPECT_EQ(clipboard.text(), QStringLiteral("user ********")) << "the copy is made again with its row";

    // A copy of every line is made again whole; one the user replaced stays theirs.
    ASSERT_TRUE(choose_from_item_menu(tree, section->child(1), QStringLiteral("Copy All Lines")));
    // An empty line between the two parts does not break the joining: rows 2 to 4 become
    // "********", "" and "********".
    output.add_text(QStringLiteral("Cr\u00E8"));
    output.add_text(QString());
    output.add_text(QStringLiteral("me_") + rest);
    EXPECT_EQ(rows().mid(2), (QStringList{"********", "", "********"}));
    // The copy is remade as all rows joined with newlines, plus a closing newline.
    EXPECT_EQ(clipboard.text(), output.all_lines().join('\n') + '\n');
    // Once the user puts other text on the clipboard, later masking leaves it alone.
    clipboard.setText(QStringLiteral("the user's own"));
    output.add_text(half);
    output.add_text(rest);
    EXPECT_EQ(clipboard.text(), QStringLiteral("the user's own"));

    // A text of several lines, the way the bootloader library tells its output.
    output.add_text(QStringLiteral("said Cr\u00E8\r\nme_Br\u00FB\rl\u00E9e9 bye"));
    // Rows 0 to 6 came before: two, then three, then the two halves added on their own, so the new
    // rows start at index 7.
    EXPECT_EQ(rows().mid(7), (QStringList{"said ********", "********", "******** bye"}));

    // A password begun in a row the section no longer keeps.
    output.add_text(half);
    // Enough empty rows to push the half-password row out of the section's kept rows, which are
    // capped at max_section_lines.
    for (int i = 0; i < Tfr_output::max_section_lines; ++i)
        output.add_text(QString());
    // The completing text still masks its own row, so the pending text outlives the rows the
    // section keeps.
    output.add_text(rest + QStringLiteral("!"));
    EXPECT_EQ(section->childCount(), Tfr_output::max_section_lines);
    EXPECT_EQ(rows().last(), QStringLiteral("********!"));

    // Lines outside any section, one after another, are one text too.
    output.clear();
    output.add_text(QStringLiteral("a ") + half);
    output.add_text(rest + QStringLiteral(" b"));
    EXPECT_EQ(output.all_lines(), (QStringList{"a ********", "******** b"}));
}

TEST(OutputPanel, ATaskWithoutAStepShowsOnlyTheFailurePicture)
{
    QWidget host;
    Tfr_output output(&host);
    // A run whose item was never begun: end_item(false) still has a step to mark, and it gets the
    // failure picture.
    output.begin_run(QStringLiteral("Save"), 1);
    output.end_item(false);
    output.finish();
    EXPECT_TRUE(output.error_shown());
    EXPECT_FALSE(output.success_shown());
    // With no begin_item there is no caption row, so only the "Finished." row is listed.
    EXPECT_EQ(output.all_lines(), QStringList{"Finished."});
}

TEST(OutputPanel, SectionsAndTheTopLevelKeepTheNewestHundredLines)
{
    QWidget host;
    Tfr_output output(&host);
    // The trailing newline makes an empty second row, and at the top level empty rows are kept,
    // unlike empty lines in records.
    output.add_text(QStringLiteral("before any section\n"));
    EXPECT_EQ(output.all_lines(), (QStringList{"before any section", ""})) << "empty lines are kept";
    // 2 + 150 = 152 top-level rows against a cap of 100, so the oldest 52 go: the first two rows
    // and "top 1" to "top 50", leaving "top 51" first.
    for (int i = 1; i <= 150; ++i)
        output.add_text(QStringLiteral("top %1").arg(i));
    EXPECT_EQ(output.tree()->topLevelItemCount(), Tfr_output::max_section_lines);
    EXPECT_EQ(output.tree()->topLevelItem(0)->text(0), QStringLiteral("top 51"));

    output.clear();
    output.begin_section(QStringLiteral("avrdude -p m328p"));
    for (int i = 1; i <= 101; ++i)
        output.add_text(QStringLiteral("line %1").arg(i));
    QTreeWidgetItem *section = output.tree()->topLevelItem(0);
    ASSERT_EQ(section->childCount(), 100);
    EXPECT_EQ(section->child(0)->text(0), QStringLiteral("line 2"));
    EXPECT_EQ(section->child(99)->text(0), QStringLiteral("line 101"));
}

// Shows that the cap applies only to rows added as text: 120 items plus "Finished." make 121
// top-level rows and all are kept.
TEST(OutputPanel, ABuildOfManyStepsKeepsEveryItemWithItsMessages)
{
    QWidget host;
    Tfr_output output(&host);
    constexpr int steps = 120;
    output.begin_run(QStringLiteral("Build All"), steps);
    for (int i = 1; i <= steps; ++i) {
        output.begin_item(QStringLiteral("Compile File : file%1.c").arg(i));
        // Each item gets its own record holding one warning, so every item's messages can be
        // checked after the run ends.
        output.add_results(*target_with_lines({QStringLiteral("file%1.c:2: warning: unused").arg(i)}));
        output.end_item(true);
    }
    output.finish();
    QTreeWidget &tree = *output.tree();
    ASSERT_EQ(tree.topLevelItemCount(), steps + 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Compile File : file1.c"));
    // The first item still holds its record, command and warning row after 120 items.
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->child(0)->child(0)->text(0), QStringLiteral("file1.c:2: warning: unused"));
    EXPECT_EQ(tree.topLevelItem(steps)->text(0), QStringLiteral("Finished."));

    // A tool's sections stay too; only their lines are capped.
    output.begin_run(QStringLiteral("Upload"), 1);
    // 120 sections of one line each, again more than the cap, are all kept; only lines within a
    // section are dropped.
    for (int i = 1; i <= steps; ++i) {
        output.begin_section(QStringLiteral("avrdude run %1").arg(i));
        output.add_text(QStringLiteral("done"));
    }
    output.finish();
    EXPECT_EQ(tree.topLevelItemCount(), steps + 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("avrdude run 1"));
}

TEST(OutputPanel, AnItemShowsTheWorstMessageUnderItBesideItsOwnPicture)
{
    using mark = Tfr_output::t_mark;
    struct Case
    {
        QStringList lines;
        bool ok;
        mark state;
    };
    const Case cases[] = {
        {{"main.c:3: warning: unused x"}, true, mark::warning},
        {{"main.c:3: warning: unused x", "main.c:5: error: undeclared"}, false, mark::error},
        {{"main.c:5: error: undeclared", "main.c:6: warning: later"}, true, mark::error},
        {{"compiled"}, true, mark::none},
    };
    // The four pictures come from the class itself, so the check follows whatever pictures the
    // panel uses.
    const QPixmap warning = Tfr_output::mark_picture(mark::warning);
    const QPixmap error = Tfr_output::mark_picture(mark::error);
    const QPixmap success = Tfr_output::mark_picture(mark::success);
    const QPixmap failure = Tfr_output::mark_picture(mark::failure);
    for (const Case &c : cases) {
        QWidget host;
        // Sized and shown so the tree really paints the rows that row_shows_picture grabs.
        host.resize(600, 300);
        Tfr_output output(&host);
        host.show();
        output.begin_run(QStringLiteral("Build"), 1);
        output.begin_item(QStringLiteral("Compile File : main.c"));
        output.add_results(*target_with_lines(c.lines));
        output.end_item(c.ok);
        QTreeWidget &tree = *output.tree();
        QTreeWidgetItem *item = tree.topLevelItem(0);
        // No current item or selection, so the row is painted without a highlight that would
        // change the pixels compared.
        tree.setCurrentItem(nullptr);
        tree.clearSelection();
        const std::string name = c.lines.join(" / ").toStdString();
        EXPECT_EQ(Tfr_output::state_mark(item), c.state) << name;
        // The item's own picture comes from end_item's result; the third case shows that ok with
        // an error message shows both success and error pictures.
        EXPECT_TRUE(row_shows_picture(tree, item, c.ok ? success : failure)) << name;
        EXPECT_EQ(row_shows_picture(tree, item, warning), c.state == mark::warning) << name;
        EXPECT_EQ(row_shows_picture(tree, item, error), c.state == mark::error) << name;
    }
}

TEST(OutputPanel, TheTreeWritesInAFixedPitchFace)
{
    QWidget host;
    Tfr_output output(&host);
    const QFont font = output.tree()->font();
    const QFontInfo shown(font);
    // Either the asked-for face was found, or the face asked for is the system's fixed-pitch font;
    // either way the drawn face must be fixed pitch.
    EXPECT_TRUE(shown.exactMatch() || font.family() == QFontDatabase::systemFont(QFontDatabase::FixedFont).family())
        << "asked for " << font.family().toStdString() << ", drawn with " << shown.family().toStdString();
    EXPECT_TRUE(shown.fixedPitch()) << shown.family().toStdString();
    EXPECT_EQ(font.pixelSize(), 12);
}

TEST(ComPort, TheNewPortIsTheOneThatAppeared)
{
    struct Case
    {
        QStringList unplugged;
        QStringList replugged;
        QString found;
    };
    // The last case shows that a new name alone is not enough: the list must grow, and COM7 taking
    // the place of two ports is not counted as found.
    const Case cases[] = {
        {{"COM1", "COM3"}, {"COM1", "COM3", "COM7"}, "COM7"},
        {{"COM1", "COM3"}, {"COM1", "COM3"}, ""},
        {{"COM1"}, {"COM1", "COM7", "COM9"}, "COM9"},
        {{"COM1"}, {"COM1", "COM3"}, "COM3"},
        {{"COM1", "COM3"}, {"COM7"}, ""}, // the list did not grow
        {{}, {"ttyACM0"}, "ttyACM0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find_new_port(c.unplugged, c.replugged), c.found) << c.replugged.join(',').toStdString();
}

TEST(ComPort, TheWizardWaitsForTheRepluggedBoardAndOkTakesOnlyPortNames)
{
    FakeUiServices ui;
    // Each call to the lister takes the front listing; the last listing is never popped, so every
    // later call sees it.
    std::deque<QStringList> listings = {{"ttyS0"}, {"ttyS0"}, {"ttyS0"}, {"ttyS0"}, {"ttyS0", "ttyACM0"}};
    int waits = 0;
    // The dialog takes a port lister and a wait function; the test's wait only counts calls, so no
    // real time passes.
    Tfrm_select_com_port dialog(
        [&listings] {
            QStringList names = listings.front();
            if (listings.size() > 1)
                listings.pop_front();
            return names;
        },
        [&waits](int) { ++waits; });
    WindowScript windows;
    const auto click = [](Tfrm_select_com_port &d, const char *button) {
        child<QPushButton>(d, button)->click();
    };

    QString port = QStringLiteral("ttyUSB3");
    windows.then<Tfrm_select_com_port>([&click](Tfrm_select_com_port &d) {
        click(d, "btn_next1");
        click(d, "btn_next2");
        EXPECT_EQ(d.result_line(), QStringLiteral("Ok - Found Connection"));
        EXPECT_EQ(d.found_port(), QStringLiteral("ttyACM0"));
        click(d, "btn_ok");
        return d.result();
    });
    EXPECT_TRUE(dialog.execute(port));
    EXPECT_EQ(port, QStringLiteral("ttyACM0"));
    EXPECT_EQ(waits, 4) << "the unplug wait, then a look every quarter second until the port came";

    // Nothing comes back within the time limit.
    waits = 0;
    windows.then<Tfrm_select_com_port>([&click](Tfrm_select_com_port &d) {
        type_into(d.port_box()->lineEdit(), QStringLiteral("kept"));
        click(d, "btn_next1");
        click(d, "btn_next2");
        EXPECT_EQ(d.result_line(), QStringLiteral("Connection not found.."));
        EXPECT_TRUE(d.found_port().isEmpty());
        EXPECT_EQ(d.port_box()->currentText(), QStringLiteral("kept"));
        click(d, "btn_cancel");
        return d.result();
    });
    EXPECT_FALSE(dialog.execute(port));
    EXPECT_EQ(port, QStringLiteral("ttyACM0")) << "Cancel keeps the port";
    // One unplug wait plus one wait per poll interval within the time limit.
    EXPECT_EQ(waits, 1 + Tfrm_select_com_port::replug_time_limit_ms / Tfrm_select_com_port::replug_poll_ms);

    // A typed port must be a port name.
    windows.then<Tfrm_select_com_port>([&click](Tfrm_select_com_port &d) {
        // Text that starts with an option and names a file is refused by OK: the dialog stays open
        // and one information message names the text.
        type_into(d.port_box()->lineEdit(), QStringLiteral("-C /tmp/evil"));
        click(d, "btn_ok");
        EXPECT_TRUE(d.isVisible()) << "refused";
        // The system's lasting name of a board, in a sub-folder of /dev.
        type_into(d.port_box()->lineEdit(), QStringLiteral("/dev/serial/by-id/usb-Arduino_Uno_7543-if00"));
        click(d, "btn_ok");
        return d.result();
    });
    EXPECT_TRUE(dialog.execute(port));
    EXPECT_EQ(port, QStringLiteral("/dev/serial/by-id/usb-Arduino_Uno_7543-if00"));
    EXPECT_EQ(ui.texts("information"), QStringList{"Not a serial port name : -C /tmp/evil"});
    windows.then<Tfrm_select_com_port>([&click](Tfrm_select_com_port &d) {
        click(d, "btn_next1");
        click(d, "btn_next2");
        save_window_png(d, QStringLiteral("select_com_port"));
        // Returning Rejected here stands for closing the dialog by its close box; the screenshot
        // is taken with the port found.
        return int(QDialog::Rejected); // the close box
    });
    dialog.execute(port);
}

// OK takes only a port the uploads would take. Typed and confirmed with Enter as a user does:
// the terminal of whoever opens it and a shell's terminal are refused in the uploads' words, and
// a pseudo-terminal a simulator holds open is taken. Neither is opened to decide (an open raises
// DTR, which resets a board).
TEST(ComPort, OkRefusesTheSystemsAndASessionsTerminalAndTakesAFreePseudoTerminal)
{
    FakeUiServices ui;
    const t_port_cases ports;
    // The port cases depend on what the system offers; without any, the test skips and says what
    // is missing.
    if (ports.cases().empty())
        GTEST_SKIP() << ports.missing();
    const t_session_terminal shell;
    ASSERT_FALSE(shell.path().isEmpty()) << "the cases made one";
    const QString free_terminal = ports.cases().front().name;
    ASSERT_EQ(ports.cases().front().state, t_port_state::serial_port);
    const QStringList refused{QStringLiteral("/dev/tty"), shell.path()};
    // Each watch records whether its path gets opened, so the test can show that the dialog
    // decides without opening a port.
    t_open_watch free_opened(free_terminal);
    t_open_watch shell_opened(shell.path());
    ASSERT_TRUE(free_opened.watching() && shell_opened.watching());

    Tfrm_select_com_port dialog([] { return QStringList{"ttyS0"}; }, [](int) {});
    WindowScript windows;
    windows.then<Tfrm_select_com_port>([&](Tfrm_select_com_port &d) {
        for (const QString &port : refused) {
            // Each refused path is typed in place of the previous text and confirmed with Return,
            // as a user would.
            retype(d.port_box()->lineEdit(), port);
            press_key(d, Qt::Key_Return);
            EXPECT_TRUE(d.isVisible()) << port.toStdString() << " is refused";
        }
        retype(d.port_box()->lineEdit(), free_terminal);
        press_key(d, Qt::Key_Return);
        return d.result();
    });
    QString port = QStringLiteral("ttyUSB3");
    EXPECT_TRUE(dialog.execute(port));
    EXPECT_EQ(port, free_terminal);
    // One message for each refused path, in the order they were tried, worded as the uploads word
    // them.
    EXPECT_EQ(ui.texts("information"),
              (QStringList{not_a_serial_port_text(refused.at(0)), not_a_serial_port_text(refused.at(1))}));
    EXPECT_FALSE(free_opened.opened()) << "the chosen port was not opened";
    EXPECT_FALSE(shell_opened.opened()) << "the refused terminal was not opened";
}

TEST(ProjectTitle, OnlyIdentifiersAreTitles)
{
    struct Case
    {
        const char *title;
        bool valid;
    };
    // A title must start with a letter or underscore and hold only letters, digits and
    // underscores; spaces, hyphens, a leading digit, the empty text and a non-ASCII letter are all
    // refused.
    const Case cases[] = {{"blink_2", true}, {"_x", true},   {"a", true},      {"2blink", false},
                          {"my blink", false}, {"my-blink", false}, {"", false}, {"bl\xc3\xa9", false}};
    for (const Case &c : cases)
        EXPECT_EQ(is_valid_project_title(QString::fromUtf8(c.title)), c.valid) << c.title;
}

TEST(ProjectTitle, TheDialogLowersTypedLettersAndChecksAgainOnAccept)
{
    t_project_title_request request;
    request.title = QStringLiteral("2bad");
    // The folder path goes through the dialog unchanged, as the last check shows.
    request.folder_path = QStringLiteral("\\");
    Tfrm_project_title dialog;
    WindowScript windows;
    windows.then<Tfrm_project_title>([](Tfrm_project_title &shown) {
        auto *edit = child<QLineEdit>(shown, "le_title");
        auto *ok = child<QPushButton>(shown, "btn_ok");
        // The title given in the request is checked as soon as the dialog opens, so "2bad" leaves
        // OK disabled.
        EXPECT_FALSE(ok->isEnabled()) << "the given title is checked when the dialog opens";
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible()) << "an invalid title is not accepted";
        // accept() called directly is refused too, so no way past the dialog skips the check.
        shown.accept();
        EXPECT_TRUE(shown.isVisible()) << "not even when asked directly";
        edit->clear();
        // The capital B is lowered as it is typed, giving "blink_2".
        QTest::keyClicks(edit, QStringLiteral("Blink_2"));
        EXPECT_EQ(edit->text(), QStringLiteral("blink_2"));
        EXPECT_TRUE(ok->isEnabled());
        save_window_png(shown, QStringLiteral("project_title"));
        ok->click();
        return shown.result();
    });
    EXPECT_TRUE(dialog.execute(request));
    EXPECT_EQ(request.title, QStringLiteral("blink_2"));
    EXPECT_EQ(request.folder_path, QStringLiteral("\\"));
}

namespace {

// The edit dialogs take the texts typed in and OK, or their Cancel.
// A port the server keeps for a target with characters that would steer or break the text:
// the port box shows each of them as U+FFFD, OK refuses it, Cancel keeps the port as it was.
TEST(ComPort, APortFromTheServerShowsItsControlAndDirectionCharacters)
{
    FakeUiServices ui;
    const QChar shown = QChar::ReplacementCharacter;
    Tfrm_select_com_port dialog([] { return QStringList{"ttyS0"}; }, [](int) {});
    WindowScript windows;
    const QString port = QStringLiteral("\tttyACM0") + QChar(0x202E) + QStringLiteral("\n");
    QString answer = port;
    windows.then<Tfrm_select_com_port>([&](Tfrm_select_com_port &d) {
        // The leading tab, the direction mark and the trailing newline each show as one
        // replacement character.
        EXPECT_EQ(d.port_box()->currentText(), shown + QStringLiteral("ttyACM0") + shown + shown);
        child<QPushButton>(d, "btn_ok")->click();
        EXPECT_TRUE(d.isVisible()) << "refused";
        child<QPushButton>(d, "btn_cancel")->click();
        return d.result();
    });
    EXPECT_FALSE(dialog.execute(answer));
    // On Cancel the caller's text keeps every character it came with, not the shown form.
    EXPECT_EQ(answer, port) << "Cancel keeps the port";
    EXPECT_EQ(ui.texts("information"),
              QStringList{QStringLiteral("Not a serial port name : ") + shown + QStringLiteral("ttyACM0") + shown + shown});
}

// Queues one handler per edit dialog expected next and keeps each dialog's caption in the order
// the dialogs came up.
class ScriptedEdits
{
public:
    void answer(const QString &text)
    {
        // Types the given text into the edit box and presses OK, handing back the dialog's result
        // to the script.
        m_windows.then<QDialog>([this, text](QDialog &dialog) {
            captions.append(dialog.windowTitle());
            type_into(child<QLineEdit>(dialog, "e_text"), text);
            child<QPushButton>(dialog, "btn_ok")->click();
            return dialog.result();
        });
    }
    void cancel()
    {
        m_windows.then<QDialog>([this](QDialog &dialog) {
            captions.append(dialog.windowTitle());
            child<QPushButton>(dialog, "btn_cancel")->click();
            return dialog.result();
        });
    }

    QStringList captions;

private:
    WindowScript m_windows;
};

// Deleted records stay in the array with a flag, so each name gets " (deleted)" when its record is
// marked.
QStringList names_of(const t_soap_list &array)
{
    QStringList names;
    for (int i = 0; i < array.length(); ++i) {
        const auto &item = static_cast<const t_soap_named_item &>(array.record_at(i));
        names.append(item.name + (item.is_deleted ? QStringLiteral(" (deleted)") : QString()));
    }
    return names;
}

QStringList rows_of(const t_report_list &list)
{
    return list.row_texts();
}

} // namespace

TEST(BuildOptionEditors, TheListsCaptionTheirColumnName)
{
    QWidget host;
    // The frames are created with host as parent, so host deletes them.
    const std::pair<const char *, QWidget *> lists[] = {
        {"lv_entries", new Tfr_array_compiler_include(&host)},
        {"lv_entries", new Tfr_array_defined_file_flag(&host)},
        {"lv_entries", new Tfr_array_link_flag(&host)},
        {"lv_include", new Tfr_list_array_system_library(&host, true)},
    };
    host.resize(400, 600);
    host.show();
    // Each list is found by object name inside its frame; the system library frame calls its list
    // "lv_include".
    for (const auto &[name, frame] : lists) {
        SCOPED_TRACE(frame->objectName().toStdString());
        auto *list = child<QTreeWidget>(*frame, name);
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->isHeaderHidden());
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Name"));
    }
}

TEST(BuildOptionEditors, AddReplaceAndDeleteWorkOnTheArrayAndReportTheFirstChangeOnce)
{
    FakeUiServices ui;
    ScriptedEdits edits;
    QWidget host;
    t_soap_defined_build options;
    Tfr_defined_build editor(&host);
    int changes = 0;
    // Counts change reports, to show the editor reports only the first change.
    editor.on_changed = [&changes] { ++changes; };
    editor.set_defined_build(&options);

    Tfr_array_compiler_include &folders = *editor.compiler_includes();
    edits.answer(QStringLiteral("include\\lib"));
    // The answer queued just before fills the add dialog.
    folders.add();
    EXPECT_EQ(names_of(*options.array_compiler_include), QStringList{"include\\lib"});
    edits.answer(QStringLiteral("include\\core"));
    // Replace rewrites the existing entry, so the array still holds one record.
    folders.replace();
    // A cancelled add leaves the array as it was.
    edits.cancel();
    folders.add();
    EXPECT_EQ(names_of(*options.array_compiler_include), QStringList{"include\\core"});
    // Only the first confirmation is answered no; the second remove goes ahead, as the deleted
    // flag below shows.
    ui.confirm_answers = {false};
    folders.remove();
    EXPECT_EQ(rows_of(*folders.list()), QStringList{"include\\core"}) << "Cancel keeps it";
    folders.remove();
    // Removing flags the record as deleted instead of dropping it from the array, and the list
    // hides it.
    EXPECT_EQ(names_of(*options.array_compiler_include), QStringList{"include\\core (deleted)"});
    EXPECT_EQ(folders.list()->row_count(), 0);
    EXPECT_EQ(ui.texts("confirm"), (QStringList{"Remove directory: \r\ninclude\\core", "Remove directory: \r\ninclude\\core"}));
    EXPECT_EQ(edits.captions, (QStringList{"Path Modifier", "Path Modifier", "Path Modifier"}));
    // Add, replace and delete all changed the array, yet the change report came once.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(editor.is_modified());
}

TEST(BuildOptionEditors, FileOptionsBelongToTheSelectedFileTypeAndDeletedOnesGetATilde)
{
    FakeUiServices ui;
    ScriptedEdits edits;
    QWidget host;
    t_soap_defined_build options;
    // One option per file type; the editor should show only the options of the type selected.
    for (const auto &[type, name] : {std::pair{"C_SOURCE", "-Os"}, std::pair{"CPP_SOURCE", "-fno-rtti"}}) {
        t_soap_defined_file_flag &flag = options.array_defined_file_flag->append();
        flag.fk_file_type = QString::fromLatin1(type);
        flag.name = QString::fromLatin1(name);
    }
    Tfr_array_defined_file_flag flags(&host);
    flags.set_array(options.array_defined_file_flag.get());
    // Before a file type is chosen the list is empty, adding is disabled and the caption reads
    // "nil".
    EXPECT_EQ(flags.list()->row_count(), 0) << "no file type, no options";
    EXPECT_FALSE(flags.add_action()->isEnabled());
    EXPECT_EQ(flags.file_type_caption(), QStringLiteral("nil"));

    flags.set_file_type(QStringLiteral("C_SOURCE"), QStringLiteral("C source"));
    EXPECT_EQ(rows_of(*flags.list()), QStringList{"-Os"});
    edits.answer(QStringLiteral("-Wall"));
    flags.add();
    // The new option lands at index 2 and takes the selected file type.
    EXPECT_EQ(options.array_defined_file_flag->get_item(2).fk_file_type, QStringLiteral("C_SOURCE"));
    flags.list()->set_current_row(0);
    flags.remove();
    // The removed option keeps its record, flagged and renamed with a leading "~"; the other
    // type's option is untouched.
    EXPECT_EQ(names_of(*options.array_defined_file_flag), (QStringList{"~-Os (deleted)", "-fno-rtti", "-Wall"}));
    EXPECT_EQ(rows_of(*flags.list()), QStringList{"-Wall"});
    EXPECT_EQ(edits.captions, QStringList{"File Option Edit"});
}

// Options, file types and compilers the server names with characters that would steer or
// break the text show each of them as U+FFFD; an edit starts from the option as it is, and what
// the user leaves alone stays so.
TEST(BuildOptionEditors, NamesShowTheirControlAndDirectionCharactersAndEditsStartFromTheOption)
{
    FakeUiServices ui;
    const QChar shown = QChar::ReplacementCharacter;
    // Each case pairs a raw name with the text the lists must show for it.
    const t_hostile_name cases[] = {
        {QStringLiteral("-DNAME=\"x") + QChar(0x202E) + QStringLiteral("y\""), QStringLiteral("-DNAME=\"x") + shown + QStringLiteral("y\"")},
        {QStringLiteral("-Wl,\n--defsym"), QStringLiteral("-Wl,") + shown + QStringLiteral("--defsym")},
        {QStringLiteral("include\x1b[2J") + QChar(0x2066), QStringLiteral("include") + shown + QStringLiteral("[2J") + shown},
    };
    QWidget host;
    t_soap_defined_build options;
    for (const t_hostile_name &c : cases) {
        options.array_compiler_include->append().name = c.name;
        options.array_link_option->append().name = c.name;
    }
    Tfr_defined_build editor(&host);
    editor.set_defined_build(&options);
    // Both lists show the shown forms, in the order the records were added.
    for (Tfr_array_editor *entries : {static_cast<Tfr_array_editor *>(editor.compiler_includes()),
                                      static_cast<Tfr_array_editor *>(editor.link_flags())}) {
        SCOPED_TRACE(entries->objectName().toStdString());
        QStringList rows;
        for (const t_hostile_name &c : cases)
            rows << c.shown;
        EXPECT_EQ(rows_of(*entries->list()), rows);
    }

    Tfr_array_compiler_include &folders = *editor.compiler_includes();
    WindowScript windows;
    QString editing;
    // Records the text the edit dialog opens with, then presses OK without changes.
    windows.then<QDialog>([&editing](QDialog &dialog) {
        editing = child<QLineEdit>(dialog, "e_text")->text();
        child<QPushButton>(dialog, "btn_ok")->click();
        return dialog.result();
    });
    folders.list()->set_current_row(0);
    folders.replace();
    // The edit starts from the raw name, not the shown form with replacement characters.
    EXPECT_EQ(editing, cases[0].name) << "the edit starts from the option";
    EXPECT_EQ(options.array_compiler_include->get_item(0).name, cases[0].name) << "and leaves it as it was";
    // The confirmation shows the shown form; answered no, the record stays undeleted.
    ui.confirm_answers = {false};
    folders.remove();
    EXPECT_EQ(ui.texts("confirm"), QStringList{QStringLiteral("Remove directory: \r\n") + cases[0].shown});
    EXPECT_FALSE(options.array_compiler_include->get_item(0).is_deleted);
}

TEST(BuildOptionEditors, LinkerOptionsMoveByNameAndBeepAtTheEnds)
{
    FakeUiServices ui;
    QWidget host;
    t_soap_defined_build options;
    for (const char *name : {"-lm", "-lpthread", "-ldl"}) {
        t_soap_link_option &option = options.array_link_option->append();
        option.name = QString::fromLatin1(name);
        // The key is the name without its leading "-l": "-lm" gives "m", so a moved name shows up
        // against an unmoved key.
        option.key = QString::fromLatin1(name).mid(2);
    }
    Tfr_array_link_flag flags(&host);
    int changes = 0;
    flags.on_changed = [&changes] { ++changes; };
    flags.set_array(options.array_link_option.get());
    // Moving the first row up and the last row down each beep and change nothing, so no change is
    // reported.
    flags.move_up(); // first row
    flags.list()->set_current_row(2);
    flags.move_down(); // last row
    EXPECT_EQ(ui.count("beep"), 2);
    EXPECT_EQ(changes, 0);
    flags.list()->set_current_row(1);
    flags.move_up();
    // Moving row 1 up swaps the names of records 0 and 1 while the records and their keys stay
    // put: record 0 now has name "-lpthread" and key "m".
    EXPECT_EQ(names_of(*options.array_link_option), (QStringList{"-lpthread", "-lm", "-ldl"}));
    EXPECT_EQ(options.array_link_option->get_item(0).key, QStringLiteral("m")) << "the records stay, their names move";
    // The selection follows the moved name to row 0.
    EXPECT_EQ(flags.list()->current_row(), 0);
    flags.list()->set_current_row(1);
    flags.move_down();
    EXPECT_EQ(names_of(*options.array_link_option), (QStringList{"-lpthread", "-ldl", "-lm"}));
    // Two moves, one change report.
    EXPECT_EQ(changes, 1);
}
