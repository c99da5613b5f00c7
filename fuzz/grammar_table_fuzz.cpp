#include "ui/parsers/grammar_engine.h"

#include <cstdint>
#include <cstdlib>
#include <span>

// Input: two bytes (little-endian) giving the size of a grammar table, the table, then a text
// to parse with it, one character a byte. Any table either loads or is refused with a reason;
// a loaded one parses any text to an end, however its states are wired.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const std::span<const uint8_t> input(data + 2, size - 2);
    const std::size_t table_size = std::min<std::size_t>(data[0] | (data[1] << 8), input.size());
    t_grammar_engine engine;
    if (!engine.load_tables(input.first(table_size))) {
        if (engine.load_error().empty())
            std::abort();
        return 0;
    }
    const std::span<const uint8_t> text_bytes = input.subspan(table_size);
    engine.open_text(std::u16string(text_bytes.begin(), text_bytes.end()));
    engine.set_trim_reductions(text_bytes.size() % 2 == 0);
    // Far more calls than the engine's own step limit allows for such a text.
    const std::size_t call_limit = 100'000 + 100 * text_bytes.size();
    for (std::size_t calls = 0; calls < call_limit; ++calls) {
        switch (engine.parse()) {
        case t_parse_message::token_read:
        case t_parse_message::empty:
            continue;
        case t_parse_message::reduction:
            if (!engine.current_reduction())
                std::abort();
            continue;
        case t_parse_message::syntax_error:
            for (const int symbol : engine.expected_symbols())
                (void)engine.symbol_name(symbol);
            return 0;
        default:
            return 0;
        }
    }
    std::abort(); // the parse did not end
}
