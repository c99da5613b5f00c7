/*
 * Checks the editor page of one source file, reached through a page set: its hidden message list,
 * the syntax check run by flow_parse with what it reports, and its export as a coloured web page.
 * Each test opens a file record through open, which hands back the page the page set then shows.
 * The checks read that page's message rows, the messages and parse starts the page set reports
 * through its two callbacks, and the beeps and errors counted by the UI services. Only tests that
 * call place_b_plus_grammar have a grammar table, so the others see the check without one.
 */
#include "source_editor_fixtures.h"

#include "model/app_settings.h"
#include "ui/parsers/parsers_environment.h"
#include "ui/source/frame_client_file.h"
#include "ui/source/frame_source_pages.h"

#include "failure_text.h"
#include "fake_ui_services.h"
#include "find_child.h"
#include "temp_home.h"
#include "toy_grammar_file.h"
#include "user_input.h"
#include "window_script.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

// A page set in a fresh data folder, with the toy grammar standing in for the B++ grammar
// table when a test places it.
class ClientFile : public ::testing::Test
{
protected:
    // Runs before each test. The configurations and the grammar tables folder must exist before a
    // table can be written into it. Each message becomes one "text|file|line|level" string, so a
    // test can compare the whole list at once.
    void SetUp() override
    {
        create_configurations(QStringLiteral("quorbix_ide_V3x"));
        ASSERT_TRUE(QDir().mkpath(grammar_tables_folder()));
        pages.on_message = [this](const QString &text, const QString &file_name, int line, int level) {
            messages << QStringLiteral("%1|%2|%3|%4").arg(text, file_name).arg(line).arg(level);
        };
        pages.on_parse_start = [this] { ++parse_starts; };
    }

    // Writes the table as b++.cgt in the grammar tables folder. ASSERT_TRUE in a void helper only
    // leaves the helper, so a failed write is reported but the calling test goes on.
    static void place_b_plus_grammar()
    {
        ASSERT_TRUE(toy::write_table_file(grammar_tables_folder() + QStringLiteral("b++.cgt")));
    }

    // Hands back the page the page set makes current after opening the file; every test takes it
    // as the page of that file.
    Tfr_client_file *open(t_soap_source &file)
    {
        pages.open_file_page(project, file);
        return pages.get_current_client();
    }

    // Each row is its columns joined by "|" in header order: level, line, details, path.
    static QStringList rows(Tfr_client_file *page) { return message_rows(*page); }

    TempHome home;
    FakeUiServices ui;
    FakeSourceHost project;
    Tfr_source_pages pages;
    // Every reported message, such as "OK|main.qbc|0|0" for an accepted main.qbc.
    QStringList messages;
    int parse_starts = 0;
};

// The text a web page shows: what its <pre> holds, without tags, entities resolved.
QString shown_text(const QString &html)
{
    const qsizetype start = html.indexOf(QStringLiteral("<pre>"));
    const qsizetype end = html.indexOf(QStringLiteral("</pre>"));
    // The cut starts at the opening <pre> tag itself; the tag pattern below removes it along with
    // every colour span.
    QString text = html.mid(start, end - start);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // &amp; is resolved last. Done first, a text "&lt;" written as "&amp;lt;" would turn into
    // "&lt;" and then into "<".
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

} // namespace

TEST_F(ClientFile, TheMessageListHasItsColumnsAndStaysHidden)
{
    auto file = source_file(QStringLiteral("main.qbc"), QStringLiteral("x = 1\r\n"));
    auto *list = child<QTreeWidget>(*open(*file), "lvMessages");
    const QTreeWidgetItem *header = list->headerItem();
    EXPECT_EQ(QStringList({header->text(0), header->text(1), header->text(2), header->text(3)}),
              QStringList({"Level", "Line#", "Details", "Path"}));
    EXPECT_EQ(list->columnWidth(0), 75);
    EXPECT_EQ(list->columnWidth(3), 369);
    EXPECT_TRUE(list->isHidden());
}

TEST_F(ClientFile, AnAcceptedTextGivesOneHint)
{
    place_b_plus_grammar();
    auto file = source_file(QStringLiteral("main.qbc"), QStringLiteral("x = 1\r\n"));
    Tfr_client_file *page = open(*file);
    EXPECT_TRUE(page->flow_parse());
    EXPECT_EQ(rows(page), QStringList{"Hint|0|OK|main.qbc"});
    EXPECT_EQ(messages, QStringList{"OK|main.qbc|0|0"});
    EXPECT_EQ(parse_starts, 1);
    EXPECT_EQ(ui.count("beep"), 0);
}

TEST_F(ClientFile, EachErrorBeepsOnceAndEachCheckStartsAnEmptyList)
{
    place_b_plus_grammar();
    auto file = source_file(QStringLiteral("src\\main.qbc"), QStringLiteral("x = 1\r\nz 1\r\n"));
    Tfr_client_file *page = open(*file);
    const QString error = QStringLiteral("Error|2|Syntax Error: '1' Expected: =|src\\main.qbc");

    EXPECT_FALSE(page->flow_parse());
    EXPECT_EQ(rows(page), QStringList{error});
    EXPECT_EQ(ui.count("beep"), 1);

    // A second check of the same text still shows one row, not two, because each check starts from
    // an empty list. The beep count goes on from 1 to 2.
    EXPECT_FALSE(page->flow_parse());
    EXPECT_EQ(rows(page), QStringList{error});
    EXPECT_EQ(ui.count("beep"), 2);
    EXPECT_EQ(parse_starts, 2);

    // The check reads the text as edited.
    child<QsciScintilla>(*page, "editor")->setText(QStringLiteral("z = 1\r\n"));
    // The editor's current text is checked, not the text the file record was opened with.
    EXPECT_TRUE(page->flow_parse());
    EXPECT_EQ(rows(page), QStringList{"Hint|0|OK|src\\main.qbc"});
}

TEST_F(ClientFile, WithoutTheGrammarTableTheCheckFailsWithOneError)
{
    auto file = source_file(QStringLiteral("main.qbc"), QStringLiteral("x = 1\r\n"));
    Tfr_client_file *page = open(*file);
    EXPECT_FALSE(page->flow_parse());
    EXPECT_EQ(rows(page), QStringList{"Error|0|Grammar could not be loaded!|"});
    EXPECT_EQ(ui.count("beep"), 1);
}

TEST_F(ClientFile, AFileWithoutAParserRaisesBeforeTheCheckStarts)
{
    place_b_plus_grammar();
    auto file = source_file(QStringLiteral("main.qbc"), QStringLiteral("x = 1\r\n"));
    Tfr_client_file *page = open(*file);
    ASSERT_TRUE(page->flow_parse());

    // The name is changed after the page opened, so the parser is chosen from the file's name at
    // each check.
    file->name = QStringLiteral("notes.txt");
    EXPECT_EQ(failure_text([page] { page->flow_parse(); }), "Unsupported filetype [notes.txt]");
    file->name = QStringLiteral("start.S");
    EXPECT_EQ(failure_text([page] { page->flow_parse(); }), "Unknown File Type: 'start.S'");
    // There is still one parse start, from the first check: both failures are raised before the
    // page set hears that a check began.
    EXPECT_EQ(parse_starts, 1);
    EXPECT_EQ(rows(page), QStringList{"Hint|0|OK|main.qbc"}) << "the list of the last check stays";
}

TEST_F(ClientFile, AFailureDuringTheCheckAnswersFalse)
{
    place_b_plus_grammar();
    // Every message now throws, so the check's first report fails inside flow_parse.
    pages.on_message = [](const QString &, const QString &, int, int) { throw t_error(QStringLiteral("window gone")); };
    auto file = source_file(QStringLiteral("main.qbc"), QStringLiteral("x = 1\r\n"));
    Tfr_client_file *page = open(*file);
    // It starts as true, so an expected false can only come from flow_parse. "<no failure>" shows
    // that flow_parse caught the throw instead of passing it on.
    bool accepted = true;
    EXPECT_EQ(failure_text([&] { accepted = page->flow_parse(); }), "<no failure>");
    EXPECT_FALSE(accepted);
}

TEST_F(ClientFile, TheWebPageEscapesTheTextAndKeepsTheColours)
{
    QTemporaryDir folder;
    // The text mixes characters that need entities (<, >, &, quotes) with non-ASCII letters and
    // CRLF line ends, all of which the page must keep.
    const QString text = QStringLiteral("DIM a AS BYTE // <x> & \"y\"\r\nIF a < 2 THEN\r\n  \"größe\"\r\n");
    auto basic = source_file(QStringLiteral("main.qbc"), text);
    const QString basic_page = folder.filePath(QStringLiteral("basic.html"));
    ASSERT_TRUE(open(*basic)->write_html(basic_page));

    QFile written(basic_page);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html>\n"))) << html.left(40).toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Untitled</title>")));
    EXPECT_FALSE(html.contains(QStringLiteral("background")));
    // The shown text equals the source with CRLF turned into LF, so escaping loses no character.
    EXPECT_EQ(shown_text(html).toStdString(), QString(text).replace("\r\n", "\n").toStdString());
    // One span per highlighter style. In the comment span the entities stay escaped; the string
    // span writes ö and ß as they are.
    const QStringList expected = {
        QStringLiteral("<span style=\"color: #ff8040; font-weight: bold\">DIM</span>"),
        QStringLiteral("<span style=\"color: #ff8040\">a</span>"),
        QStringLiteral("<span style=\"color: #808080\">// &lt;x&gt; &amp; &quot;y&quot;</span>"),
        QStringLiteral("<span style=\"color: #000000\">&lt;</span>"),
        QStringLiteral("<span style=\"color: #ff00ff\">2</span>"),
        QStringLiteral("<span style=\"color: #008080\">&quot;größe&quot;</span>"),
    };
    for (const QString &span : expected)
        EXPECT_TRUE(html.contains(span)) << span.toStdString();

    // A .c name gives the page another highlighter, with its own colours for keywords and
    // comments.
    auto c_file = source_file(QStringLiteral("main.c"), QStringLiteral("int x; /* c */\n"));
    const QString c_page = folder.filePath(QStringLiteral("c.html"));
    ASSERT_TRUE(open(*c_file)->write_html(c_page));
    QFile c_written(c_page);
    ASSERT_TRUE(c_written.open(QIODevice::ReadOnly));
    const QString c_html = QString::fromUtf8(c_written.readAll());
    EXPECT_TRUE(c_html.contains(QStringLiteral("<span style=\"color: #0000ff\">int</span>")));
    EXPECT_TRUE(c_html.contains(QStringLiteral("<span style=\"color: #008000\">/* c */</span>")));
}

TEST_F(ClientFile, ExportAsksForTheFileAndReportsAFailedWrite)
{
    QTemporaryDir folder;
    auto file = source_file(QStringLiteral("src\\main.qbc"), QStringLiteral("x = 1\r\n"));
    Tfr_client_file *page = open(*file);
    const CurrentFolder opened_in(folder.path()); // where the dialog opens
    QString chosen = QStringLiteral("page");
    int dialogs = 0;
    WindowScript windows;
    // Queues one handler for the next file dialog, so it must be called before each export. The
    // handler checks how the dialog was set up, then either rejects it or fills in the chosen name
    // and returns the dialog's result.
    const auto answer = [&] {
        windows.then<QFileDialog>([&](QFileDialog &files) {
            ++dialogs;
            EXPECT_EQ(files.defaultSuffix(), "html");
            EXPECT_EQ(files.nameFilters(), QStringList({"html (*.html *.htm)", "All files (*)"}));
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(files.testOption(QFileDialog::DontConfirmOverwrite));
            // The proposed file is the part of "src\\main.qbc" after the backslash, plus ".html".
            EXPECT_TRUE(files.selectedFiles().value(0).endsWith(QStringLiteral("/main.qbc.html")))
                << files.selectedFiles().value(0).toStdString();
            if (chosen.isEmpty())
                return int(QDialog::Rejected); // the close box
            choose_file(files, chosen);
            return files.result();
        });
    };

    answer();
    pages.export_current_as_html();
    // Choosing "page" writes page.html, because the dialog appends its default suffix.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("page.html")))) << "the default extension";

    // A subfolder that doesn't exist makes the write fail, and the single error names the full
    // path.
    chosen = QStringLiteral("missing/page.html");
    answer();
    page->export_html();
    ASSERT_EQ(ui.count("error"), 1);
    EXPECT_TRUE(ui.texts("error").constFirst().contains(folder.filePath(chosen)))
        << ui.texts("error").constFirst().toStdString();

    // An empty choice makes the handler reject the dialog, as a click on the close box would.
    chosen.clear();
    answer();
    page->export_html();
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(ui.count("error"), 1) << "cancelled: nothing written, nothing reported";

    // With the only page closed there is no current page, so the export opens no dialog.
    pages.close_file_page(*file);
    pages.export_current_as_html();
    EXPECT_EQ(dialogs, 3) << "no page, no dialog";
}
