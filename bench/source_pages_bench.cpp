/*
 * Times a source page set on a generated C file of about 20,000 lines: opening and painting its
 * page, finding every whole-word "value" with repeated find-next, and replacing every "value" with
 * "amount" and back. t_open_file opens the file once so that the find and replace benchmarks work
 * on the same page, the page's editor and the t_soap_source. The replace benchmark then checks
 * that the file's text matches a freshly generated source. main creates the QApplication before
 * any benchmark builds widgets.
 */
#include "project/source_file_host.h"
#include "protocol/soap_records.h"
#include "ui/source/editor_search.h"
#include "ui/source/frame_client_file.h"
#include "ui/source/frame_source_pages.h"

#include <QApplication>

#include <Qsci/qsciscintilla.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int file_lines = 20000;

// A C file of `lines` lines in which "value" is a common word.
QString c_source(int lines)
{
    QString text;
    // Each block adds seven lines, so the text stops at the first multiple of seven reaching
    // `lines`: 20000 gives 2858 blocks and 20006 lines.
    for (int i = 0; text.count(QLatin1Char('\n')) < lines; ++i) {
        const QString n = QString::number(i);
        text += QStringLiteral("/* block %1: keeps a value */\n").arg(n);
        text += QStringLiteral("static int value_%1 = %1; // the value\n").arg(n);
        text += QStringLiteral("int compute_%1(int value)\n{\n    return value * 2 + value_%1;\n}\n\n").arg(n);
    }
    return text;
}

class t_loaded_files : public t_source_file_host
{
public:
    // Reports success without touching the source, which c_file already marks loaded with its
    // text.
    bool fetch_source(t_soap_source &) override { return true; }
};

std::unique_ptr<t_soap_source> c_file()
{
    auto file = std::make_unique<t_soap_source>();
    file->name = QStringLiteral("src\\large.c");
    file->text = c_source(file_lines);
    file->is_loaded = true;
    return file;
}

// The large file open in a page set.
struct t_open_file
{
    // Members are built in declaration order, so project and file exist before pages opens them,
    // and pages goes first on destruction.
    t_open_file() { pages.open_file_page(project, *file); }

    Tfr_client_file &page() const { return *pages.get_current_client(); }
    QsciScintilla &editor() const { return *page().findChild<QsciScintilla *>(QStringLiteral("editor")); }

    t_loaded_files project;
    std::unique_ptr<t_soap_source> file = c_file();
    Tfr_source_pages pages;
};

// Opening the file's page and painting it once: editor, highlighter, text, first screen.
void BM_OpenPageOfALargeFile(benchmark::State &state)
{
    t_loaded_files project;
    const auto file = c_file();
    for (auto _ : state) {
        Tfr_source_pages pages;
        pages.resize(800, 600);
        pages.open_file_page(project, *file);
        // grab() renders the widget, which forces the first paint being timed.
        benchmark::DoNotOptimize(pages.grab());
    }
    // Counts QChar units, one per character of this ASCII text.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * file->text.size());
}
BENCHMARK(BM_OpenPageOfALargeFile)->Unit(benchmark::kMillisecond);

// Find next from the top again and again until nothing more is found.
void BM_FindEveryValue(benchmark::State &state)
{
    const t_open_file open;
    QsciScintilla &editor = open.editor();
    std::int64_t matches = 0;
    for (auto _ : state) {
        // Moves the caret back to the start so that every iteration finds the same matches from
        // the top.
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
        while (search_editor(editor, QStringLiteral("value"), QString(),
                             t_search_option::find_continue | t_search_option::whole_word))
            ++matches;
    }
    state.SetItemsProcessed(matches);
    // matches sums all iterations, so it is divided to give the count per iteration.
    state.counters["matches"] = benchmark::Counter(double(matches) / double(state.iterations()));
}
BENCHMARK(BM_FindEveryValue)->Unit(benchmark::kMillisecond);

// Replace all from the top through the page, and back again; the page copies the text into
// its file after each.
void BM_ReplaceEveryValue(benchmark::State &state)
{
    const t_open_file open;
    Tfr_client_file &page = open.page();
    const t_search_options all = t_search_option::find_continue | t_search_option::whole_word
                                 | t_search_option::entire_scope | t_search_option::replace_all;
    for (auto _ : state) {
        page.search_text(QStringLiteral("value"), QStringLiteral("amount"), all);
        // "amount" does not occur in the generated text, so this second pass restores the original
        // exactly.
        page.search_text(QStringLiteral("amount"), QStringLiteral("value"), all);
    }
    // Checks that the page copied its edited text back into the file.
    if (open.file->text != c_source(file_lines))
        state.SkipWithError("the text did not come back");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_ReplaceEveryValue)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Lets the benchmark run without a display, while keeping any platform set by the caller.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
