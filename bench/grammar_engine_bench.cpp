#include "grammar_table_writer.h"
#include "toy_grammar.h"
#include "ui/parsers/grammar_engine.h"

#include <benchmark/benchmark.h>

namespace {

// A source of `lines` lines with comments, as a syntax check of a large file sees it.
std::u16string source_text(int lines)
{
    std::u16string text;
    for (int i = 0; i < lines; ++i) {
        const std::u16string n = std::u16string(u"value_") + char16_t(u'a' + i % 26);
        text += n + u" = 12345 // note\r\n";
        if (i % 10 == 0)
            text += u"/* a block /* nested */ comment */\r\n";
    }
    return text;
}

// One whole check: the table read from its bytes, then the text parsed to its end.
void BM_LoadAndParse(benchmark::State &state)
{
    const std::vector<std::uint8_t> table = write_grammar_table(toy::tables());
    const std::u16string text = source_text(int(state.range(0)));
    for (auto _ : state) {
        t_grammar_engine engine;
        engine.load_tables(table);
        engine.open_text(text);
        engine.set_trim_reductions(true);
        t_parse_message message = engine.parse();
        while (message == t_parse_message::token_read || message == t_parse_message::reduction)
            message = engine.parse();
        if (message != t_parse_message::accept)
            state.SkipWithError("the text was not accepted");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_LoadAndParse)->Arg(100)->Arg(10000);

} // namespace
