/*
 * Turns grammar tables into the bytes of a compiled table in two steps: grammar_table_records
 * flattens the tables into records of typed entries, and write_grammar_table writes a header
 * string followed by each record as a marker byte, an entry count and its entries. Words go low
 * byte first and strings as UTF-16 code units ending in a zero unit. A test may change the record
 * list between the two steps to get a table no sound grammar gives.
 */
#include "grammar_table_writer.h"

namespace {

void put_byte(std::vector<std::uint8_t> &out, int value)
{
    out.push_back(std::uint8_t(value));
}

// Low byte first, so 0x1234 goes out as 0x34, 0x12; only the low 16 bits survive, so 70000 is
// written as 4464 and -1 as 0xffff.
void put_word(std::vector<std::uint8_t> &out, int value)
{
    out.push_back(std::uint8_t(value & 0xff));
    out.push_back(std::uint8_t((value >> 8) & 0xff));
}

// Each code unit as a word, then a zero word that ends the string: u"AB" becomes the six bytes 41
// 00 42 00 00 00.
void put_string(std::vector<std::uint8_t> &out, const std::u16string &text)
{
    for (const char16_t c : text)
        put_word(out, c);
    put_word(out, 0);
}

void put_entry(std::vector<std::uint8_t> &out, const t_cgt_entry &entry)
{
    // The type letter goes out first; only 'b', 'B', 'I' and 'S' carry a value after it, so 'E' or
    // any other letter is written as the single letter byte.
    put_byte(out, entry.type);
    switch (entry.type) {
    case 'b':
    case 'B':
        put_byte(out, entry.value);
        break;
    case 'I':
        put_word(out, entry.value);
        break;
    case 'S':
        put_string(out, entry.text);
        break;
    default:
        break;
    }
}

// Every indexed record opens with its kind letter as a byte entry and its position in its table as
// an integer entry.
t_cgt_record indexed_record(char kind, std::size_t index)
{
    return {cgt_byte(kind), cgt_integer(int(index))};
}

} // namespace

t_cgt_entry cgt_empty()
{
    return {'E', 0, {}};
}

t_cgt_entry cgt_byte(int value)
{
    return {'b', value, {}};
}

t_cgt_entry cgt_boolean(bool value)
{
    return {'B', value ? 1 : 0, {}};
}

t_cgt_entry cgt_integer(int value)
{
    return {'I', value, {}};
}

t_cgt_entry cgt_string(std::u16string text)
{
    return {'S', 0, std::move(text)};
}

std::vector<t_cgt_record> grammar_table_records(const t_grammar_tables &tables)
{
    const t_grammar_parameters &p = tables.parameters;
    // The counts in the 'T' record are taken from the vectors themselves, so they match the number
    // of indexed records written after them.
    std::vector<t_cgt_record> records = {
        {cgt_byte('P'), cgt_string(p.name), cgt_string(p.version), cgt_string(p.author), cgt_string(p.about),
         cgt_boolean(p.case_sensitive), cgt_integer(p.start_symbol)},
        {cgt_byte('T'), cgt_integer(int(tables.symbols.size())), cgt_integer(int(tables.char_sets.size())),
         cgt_integer(int(tables.rules.size())), cgt_integer(int(tables.dfa_states.size())),
         cgt_integer(int(tables.lalr_states.size()))},
        {cgt_byte('I'), cgt_integer(tables.dfa_initial), cgt_integer(tables.lalr_initial)},
    };
    for (std::size_t i = 0; i < tables.symbols.size(); ++i) {
        t_cgt_record record = indexed_record('S', i);
        record.push_back(cgt_string(tables.symbols[i].name));
        record.push_back(cgt_integer(int(tables.symbols[i].kind)));
        records.push_back(record);
    }
    for (std::size_t i = 0; i < tables.char_sets.size(); ++i) {
        t_cgt_record record = indexed_record('C', i);
        record.push_back(cgt_string(tables.char_sets[i].characters));
        records.push_back(record);
    }
    for (std::size_t i = 0; i < tables.rules.size(); ++i) {
        t_cgt_record record = indexed_record('R', i);
        record.push_back(cgt_integer(tables.rules[i].head));
        // An empty entry stands between the rule's head and its symbols.
        record.push_back(cgt_empty());
        for (const int symbol : tables.rules[i].symbols)
            record.push_back(cgt_integer(symbol));
        records.push_back(record);
    }
    for (std::size_t i = 0; i < tables.dfa_states.size(); ++i) {
        const t_dfa_state &state = tables.dfa_states[i];
        t_cgt_record record = indexed_record('D', i);
        // A negative accept_symbol marks a state that accepts nothing; it goes out as false with 0
        // in the symbol's place.
        record.push_back(cgt_boolean(state.accept_symbol >= 0));
        record.push_back(cgt_integer(state.accept_symbol >= 0 ? state.accept_symbol : 0));
        record.push_back(cgt_empty());
        for (const t_dfa_edge &edge : state.edges) {
            record.push_back(cgt_integer(edge.char_set));
            record.push_back(cgt_integer(edge.target));
            // Each edge is a character set index, a target state and a closing empty entry.
            record.push_back(cgt_empty());
        }
        records.push_back(record);
    }
    for (std::size_t i = 0; i < tables.lalr_states.size(); ++i) {
        t_cgt_record record = indexed_record('L', i);
        record.push_back(cgt_empty());
        // Each action is four entries: symbol, kind, target and a closing empty entry.
        for (const t_lalr_action &action : tables.lalr_states[i].actions) {
            record.push_back(cgt_integer(action.symbol));
            record.push_back(cgt_integer(int(action.kind)));
            record.push_back(cgt_integer(action.target));
            record.push_back(cgt_empty());
        }
        records.push_back(record);
    }
    return records;
}

std::vector<std::uint8_t> write_grammar_table(const std::vector<t_cgt_record> &records)
{
    std::vector<std::uint8_t> out;
    // The header is written as a string, zero unit included, before the first record.
    put_string(out, u"GOLD Parser Tables/v1.0");
    for (const t_cgt_record &record : records) {
        put_byte(out, 'M');
        // The count covers the entries but not the 'M' byte; the 'I' record, for example, is
        // written as 'M', 3, then its three entries.
        put_word(out, int(record.size()));
        for (const t_cgt_entry &entry : record)
            put_entry(out, entry);
    }
    return out;
}

std::vector<std::uint8_t> write_grammar_table(const t_grammar_tables &tables)
{
    return write_grammar_table(grammar_table_records(tables));
}
