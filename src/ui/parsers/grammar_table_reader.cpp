/*
 * Parses a compiled grammar table: a UTF-16LE header, then records, each an 'M' byte, a 16-bit
 * little-endian entry count and typed entries whose first is a byte giving the record kind.
 * t_byte_cursor reads the raw bytes and refuses to run past them. read_record bundles the entries
 * into a t_record that hands them out in order and checks their types. t_table_builder dispatches
 * by kind, fills the tables and keeps a defined flag per table entry. Each failure throws
 * t_table_format_error, which read_grammar_tables catches to clear the tables and report its text.
 */
#include "grammar_table_reader.h"

#include <algorithm>

namespace {

// Thrown inside the reader only; read_grammar_tables turns it into its answer.
struct t_table_format_error
{
    std::string text;
};

// Each format check in this file ends here; read_grammar_tables catches the throw and turns its
// text into the error answer.
[[noreturn]] void fail(std::string text)
{
    throw t_table_format_error{std::move(text)};
}

std::string at_byte(std::size_t offset)
{
    return " at byte " + std::to_string(offset);
}

class t_byte_cursor
{
public:
    explicit t_byte_cursor(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {}

    bool at_end() const { return m_pos == m_bytes.size(); }
    std::size_t offset() const { return m_pos; }

    std::uint8_t byte()
    {
        need(1);
        return m_bytes[m_pos++];
    }

    // Little-endian: the bytes 0x34 0x12 give 0x1234, so values run from 0 to 65535 and are never
    // negative.
    int word()
    {
        need(2);
        const int value = m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8);
        m_pos += 2;
        return value;
    }

    // UTF-16LE up to its zero character, which is read but not kept.
    std::u16string wide_string()
    {
        std::u16string text;
        for (;;) {
            const auto c = char16_t(word());
            if (c == 0)
                return text;
            text.push_back(c);
        }
    }

private:
    // Compares against the remaining count rather than computing m_pos + count, so no sum can
    // overflow; the error names the file size as where the bytes ran out.
    void need(std::size_t count) const
    {
        if (m_bytes.size() - m_pos < count)
            fail("The grammar table ends too early" + at_byte(m_bytes.size()));
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

// The type letters are those read_entry knows: 'E' empty, 'b' byte, 'B' boolean, 'I' 16-bit
// integer, 'S' string.
struct t_entry
{
    char type = 'E';
    int value = 0; // for 'b', 'B' and 'I'
    std::u16string text; // for 'S'
};

// One record: its entries, taken from the front in the order the record kind defines.
class t_record
{
public:
    t_record(std::size_t offset, std::vector<t_entry> entries)
        : m_offset(offset)
        , m_entries(std::move(entries))
    {}

    // Valid only because read_record refuses a record whose first entry is missing or is not a
    // byte.
    char kind() const { return char(m_entries.front().value); }
    bool has_more() const { return m_next < m_entries.size(); }

    int byte() { return take('b').value; }
    bool boolean() { return take('B').value != 0; }
    int integer() { return take('I').value; }
    std::u16string string() { return take('S').text; }
    void empty() { take('E'); }

    // An index into a table of `count` entries.
    int index(int count, const char *table)
    {
        const int value = integer();
        // The value comes from an unsigned 16-bit word, so only the upper bound needs checking.
        if (value >= count)
            fail_here(std::string(table) + " index " + std::to_string(value) + " is out of range (the table has "
                      + std::to_string(count) + ")");
        return value;
    }

    void expect_end()
    {
        if (has_more())
            fail_here("the record has more entries than its kind allows");
    }

    [[noreturn]] void fail_here(const std::string &text) const
    {
        fail("Record '" + std::string(1, kind()) + "'" + at_byte(m_offset) + ": " + text);
    }

private:
    const t_entry &take(char type)
    {
        if (!has_more())
            fail_here("the record has too few entries");
        // m_next is advanced before any message is built, so "entry N" counts from 1 and includes
        // the kind byte.
        const t_entry &entry = m_entries[m_next++];
        if (entry.type != type)
            fail_here("entry " + std::to_string(m_next) + " is of type '" + std::string(1, entry.type)
                      + "' where '" + std::string(1, type) + "' belongs");
        return entry;
    }

    std::size_t m_offset;
    std::vector<t_entry> m_entries;
    std::size_t m_next = 0;
};

void read_header(t_byte_cursor &cursor)
{
    std::u16string header;
    // Reads at most one character more than the expected header, so a longer header still compares
    // unequal and a text without its zero character is not read to the end of the file.
    while (header.size() <= grammar_tables_header.size()) {
        const auto c = char16_t(cursor.word());
        if (c == 0)
            break;
        header.push_back(c);
    }
    // Fails for a shorter or different text, or for bytes that run out before the zero character.
    if (header != grammar_tables_header)
        fail("Not a grammar table: the file does not start with \"GOLD Parser Tables/v1.0\"");
}

t_entry read_entry(t_byte_cursor &cursor)
{
    const std::size_t offset = cursor.offset();
    t_entry entry;
    entry.type = char(cursor.byte());
    switch (entry.type) {
    case 'E':
        break;
    case 'b':
    case 'B':
        entry.value = cursor.byte();
        break;
    case 'I':
        // An 'I' entry is an unsigned 16-bit word, 0 to 65535.
        entry.value = cursor.word();
        break;
    case 'S':
        entry.text = cursor.wide_string();
        break;
    default:
        // The type is printed as a number because an unknown byte may not be printable.
        fail("Unknown entry type " + std::to_string(int(std::uint8_t(entry.type))) + at_byte(offset));
    }
    return entry;
}

t_record read_record(t_byte_cursor &cursor)
{
    const std::size_t offset = cursor.offset();
    if (cursor.byte() != 'M')
        fail("Expected a record" + at_byte(offset));
    // At most 65535 entries, so the reserve below stays bounded.
    const int count = cursor.word();
    std::vector<t_entry> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(read_entry(cursor));
    // Each record must begin with its kind byte; t_record::kind relies on this.
    if (entries.empty() || entries.front().type != 'b')
        fail("A record without its kind" + at_byte(offset));
    return t_record(offset, std::move(entries));
}

// Collects the records into the tables; every index is checked against the table counts.
class t_table_builder
{
public:
    explicit t_table_builder(t_grammar_tables &tables)
        : m_tables(tables)
    {}

    void add(t_record &record)
    {
        // Each reader takes its kind's entries in order; a '!' record is dropped with its entries
        // unread.
        switch (record.kind()) {
        case 'P': return read_parameters(record);
        case 'T': return read_counts(record);
        case 'I': return read_initial_states(record);
        case 'S': return read_symbol(record);
        case 'C': return read_char_set(record);
        case 'R': return read_rule(record);
        case 'D': return read_dfa_state(record);
        case 'L': return read_lalr_state(record);
        case '!': return; // a comment
        default: record.fail_here("unknown record kind");
        }
    }

    // What only the whole file can show: every entry defined, rules headed by nonterminals,
    // an end symbol for the scanner to give at the end of the input.
    void finish() const
    {
        // Checked before the defined flags, which stay empty until the counts arrive and would
        // otherwise pass a table that lacks everything.
        if (!m_counted)
            fail("The grammar table has no table counts");
        if (!m_has_initial_states)
            fail("The grammar table has no initial states");
        // Runs before the rule heads are looked up, so every symbol has the kind from its own
        // record rather than the default.
        check_all_defined(m_symbol_defined, "symbol");
        check_all_defined(m_char_set_defined, "character set");
        check_all_defined(m_rule_defined, "rule");
        check_all_defined(m_dfa_defined, "DFA state");
        check_all_defined(m_lalr_defined, "LALR state");
        // The start symbol comes with the parameters, which may precede the counts, so it can only
        // be checked here; as a 16-bit word it is never negative.
        if (m_tables.parameters.start_symbol >= symbol_count())
            fail("The start symbol " + std::to_string(m_tables.parameters.start_symbol) + " is out of range");
        // Rule heads passed the index check when read, but a symbol may be defined after the rule
        // that names it, so its kind is checked only now.
        for (std::size_t i = 0; i < m_tables.rules.size(); ++i) {
            if (m_tables.symbols[std::size_t(m_tables.rules[i].head)].kind != t_symbol_kind::nonterminal)
                fail("Rule " + std::to_string(i) + " is not headed by a nonterminal");
        }
        // The scanner answers the first end symbol at the end of its input, so the table needs at
        // least one.
        const bool has_end = std::any_of(m_tables.symbols.begin(), m_tables.symbols.end(),
                                         [](const t_grammar_symbol &s) { return s.kind == t_symbol_kind::end; });
        if (!has_end)
            fail("The grammar table has no end symbol");
    }

private:
    int symbol_count() const { return int(m_tables.symbols.size()); }
    int rule_count() const { return int(m_tables.rules.size()); }
    int lalr_count() const { return int(m_tables.lalr_states.size()); }

    void read_parameters(t_record &record)
    {
        // Skips the kind byte, which add() has already seen.
        record.byte();
        t_grammar_parameters &p = m_tables.parameters;
        p.name = record.string();
        p.version = record.string();
        p.author = record.string();
        p.about = record.string();
        p.case_sensitive = record.boolean();
        p.start_symbol = record.integer(); // checked once the symbols are counted
        record.expect_end();
    }

    void read_counts(t_record &record)
    {
        // A second counts record would resize the tables and reset the defined flags under entries
        // already read.
        if (m_counted)
            record.fail_here("the table counts are given twice");
        record.byte();
        // Each count is a 16-bit word, so a table holds at most 65535 entries.
        m_tables.symbols.resize(std::size_t(record.integer()));
        m_tables.char_sets.resize(std::size_t(record.integer()));
        m_tables.rules.resize(std::size_t(record.integer()));
        m_tables.dfa_states.resize(std::size_t(record.integer()));
        m_tables.lalr_states.resize(std::size_t(record.integer()));
        record.expect_end();
        // Every entry starts undefined; define() marks each one and finish() demands all of them.
        m_symbol_defined.assign(m_tables.symbols.size(), false);
        m_char_set_defined.assign(m_tables.char_sets.size(), false);
        m_rule_defined.assign(m_tables.rules.size(), false);
        m_dfa_defined.assign(m_tables.dfa_states.size(), false);
        m_lalr_defined.assign(m_tables.lalr_states.size(), false);
        m_counted = true;
    }

    void read_initial_states(t_record &record)
    {
        // Both indices are checked against table sizes, which exist only after the counts.
        need_counts(record);
        record.byte();
        m_tables.dfa_initial = record.index(int(m_tables.dfa_states.size()), "DFA state");
        m_tables.lalr_initial = record.index(lalr_count(), "LALR state");
        record.expect_end();
        m_has_initial_states = true;
    }

    void read_symbol(t_record &record)
    {
        t_grammar_symbol &symbol = define(record, m_tables.symbols, m_symbol_defined, "symbol");
        symbol.name = record.string();
        const int kind = record.integer();
        // The kind comes from an unsigned word, so only the upper end can fall outside
        // t_symbol_kind.
        if (kind > int(t_symbol_kind::error))
            record.fail_here("unknown symbol kind " + std::to_string(kind));
        symbol.kind = t_symbol_kind(kind);
        record.expect_end();
    }

    void read_char_set(t_record &record)
    {
        t_char_set &set = define(record, m_tables.char_sets, m_char_set_defined, "character set");
        set.characters = record.string();
        // Sorted and without repeats so that contains() can binary-search; for example, "cabca"
        // becomes "abc".
        std::sort(set.characters.begin(), set.characters.end());
        set.characters.erase(std::unique(set.characters.begin(), set.characters.end()), set.characters.end());
        record.expect_end();
    }

    void read_rule(t_record &record)
    {
        t_grammar_rule &rule = define(record, m_tables.rules, m_rule_defined, "rule");
        rule.head = record.index(symbol_count(), "symbol");
        // An empty entry separates the head from the body; the body symbols run to the record's
        // end, so an empty body is allowed and no expect_end is needed.
        record.empty();
        while (record.has_more())
            rule.symbols.push_back(record.index(symbol_count(), "symbol"));
    }

    void read_dfa_state(t_record &record)
    {
        t_dfa_state &state = define(record, m_tables.dfa_states, m_dfa_defined, "DFA state");
        // The accept symbol entry is present even in a non-accepting state; it is range-checked
        // only when the state accepts, and is stored as -1 otherwise.
        const bool accepts = record.boolean();
        const int accept_symbol = record.integer();
        if (accepts && accept_symbol >= symbol_count())
            record.fail_here("symbol index " + std::to_string(accept_symbol) + " is out of range");
        state.accept_symbol = accepts ? accept_symbol : -1;
        record.empty();
        // Each edge is a set index, a target state index and an empty entry; a target may name a
        // DFA state defined later, which finish() covers.
        while (record.has_more()) {
            t_dfa_edge edge;
            edge.char_set = record.index(int(m_tables.char_sets.size()), "character set");
            edge.target = record.index(int(m_tables.dfa_states.size()), "DFA state");
            record.empty();
            state.edges.push_back(edge);
        }
    }

    void read_lalr_state(t_record &record)
    {
        t_lalr_state &state = define(record, m_tables.lalr_states, m_lalr_defined, "LALR state");
        record.empty();
        while (record.has_more()) {
            t_lalr_action action;
            action.symbol = record.index(symbol_count(), "symbol");
            const int kind = record.integer();
            // Kinds 1 to 4 map onto t_lalr_action_kind.
            if (kind < int(t_lalr_action_kind::shift) || kind > int(t_lalr_action_kind::accept))
                record.fail_here("unknown LALR action " + std::to_string(kind));
            action.kind = t_lalr_action_kind(kind);
            // What the target indexes depends on the action kind, so each is checked against its
            // own table; the accept value is kept unchecked.
            switch (action.kind) {
            case t_lalr_action_kind::shift:
            case t_lalr_action_kind::go_to:
                action.target = record.index(lalr_count(), "LALR state");
                break;
            case t_lalr_action_kind::reduce:
                action.target = record.index(rule_count(), "rule");
                break;
            case t_lalr_action_kind::accept:
                action.target = record.integer();
                break;
            }
            record.empty();
            state.actions.push_back(action);
        }
    }

    void need_counts(const t_record &record) const
    {
        if (!m_counted)
            record.fail_here("the record comes before the table counts");
    }

    // Reads the record kind and its own index and answers the table entry it defines.
    template<typename T>
    T &define(t_record &record, std::vector<T> &table, std::vector<bool> &defined, const char *what)
    {
        // index() and the defined flags both rely on the table sizes, so the counts must come
        // first.
        need_counts(record);
        record.byte();
        const auto i = std::size_t(record.index(int(table.size()), what));
        // A second definition would overwrite the first.
        if (defined[i])
            record.fail_here(std::string(what) + " " + std::to_string(i) + " is defined twice");
        defined[i] = true;
        return table[i];
    }

    static void check_all_defined(const std::vector<bool> &defined, const char *what)
    {
        // Reports the lowest missing index, for example "The grammar table lacks rule 3".
        const auto missing = std::find(defined.begin(), defined.end(), false);
        if (missing != defined.end())
            fail("The grammar table lacks " + std::string(what) + " "
                 + std::to_string(std::distance(defined.begin(), missing)));
    }

    t_grammar_tables &m_tables;
    bool m_counted = false;
    bool m_has_initial_states = false;
    std::vector<bool> m_symbol_defined;
    std::vector<bool> m_char_set_defined;
    std::vector<bool> m_rule_defined;
    std::vector<bool> m_dfa_defined;
    std::vector<bool> m_lalr_defined;
};

} // namespace

bool t_char_set::contains(char16_t c) const
{
    // read_char_set keeps characters sorted and unique, which binary_search requires.
    return std::binary_search(characters.begin(), characters.end(), c);
}

const t_lalr_action *t_lalr_state::find(int symbol) const
{
    // A linear scan that answers the first action for the symbol, or nullptr when the state has
    // none.
    const auto it = std::find_if(actions.begin(), actions.end(),
                                 [symbol](const t_lalr_action &a) { return a.symbol == symbol; });
    return it == actions.end() ? nullptr : &*it;
}

bool read_grammar_tables(std::span<const std::uint8_t> bytes, t_grammar_tables &tables, std::string &error)
{
    // Cleared up front so nothing from an earlier read mixes in.
    tables = {};
    error.clear();
    try {
        t_byte_cursor cursor(bytes);
        read_header(cursor);
        t_table_builder builder(tables);
        // Records must run to the exact end of the bytes; a record cut short fails in the cursor.
        while (!cursor.at_end()) {
            t_record record = read_record(cursor);
            builder.add(record);
        }
        builder.finish();
        return true;
    } catch (const t_table_format_error &e) {
        // Cleared again so a failed read leaves no partial tables behind.
        tables = {};
        error = e.text;
        return false;
    }
}
