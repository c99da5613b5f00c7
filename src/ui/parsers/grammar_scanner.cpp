/*
 * Turns text into tokens by walking the table's DFA from the current position and keeping the
 * longest accepted prefix. open() must come first; next_token() and skip_rest_of_line() then
 * advance the shared position only through consume(), so line counting happens in one place. The
 * tables are held by reference and must outlive the scanner.
 */
#include "grammar_scanner.h"

namespace {

// Answers the lowest index of a symbol of that kind, or -1 when the table has none.
int first_symbol_of_kind(const t_grammar_tables &tables, t_symbol_kind kind)
{
    for (std::size_t i = 0; i < tables.symbols.size(); ++i) {
        if (tables.symbols[i].kind == kind)
            return int(i);
    }
    return -1;
}

// Only ASCII letters are flipped; any other character comes back unchanged.
char16_t other_letter_case(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return char16_t(c - u'a' + u'A');
    if (c >= u'A' && c <= u'Z')
        return char16_t(c - u'A' + u'a');
    return c;
}

} // namespace

t_grammar_scanner::t_grammar_scanner(const t_grammar_tables &tables)
    : m_tables(tables)
    , m_end_symbol(first_symbol_of_kind(tables, t_symbol_kind::end))
    , m_error_symbol(first_symbol_of_kind(tables, t_symbol_kind::error))
{}

void t_grammar_scanner::open(std::u16string text)
{
    m_text = std::move(text);
    m_pos = 0;
    m_line = 1;
}

t_token t_grammar_scanner::next_token()
{
    t_token token;
    token.line = m_line;
    if (m_pos == m_text.size()) {
        token.symbol = m_end_symbol;
        return token;
    }
    // The walk goes on past an accepting state and remembers the last one. For example, if the
    // table accepts both "<" and "<=", the input "<=x" gives "<=" of length 2 once "x" ends the
    // walk.
    int state = m_tables.dfa_initial;
    std::size_t length = 0;
    for (std::size_t pos = m_pos; pos < m_text.size(); ++pos) {
        state = next_state(state, m_text[pos]);
        if (state < 0)
            break;
        const int accept = m_tables.dfa_states[std::size_t(state)].accept_symbol;
        if (accept >= 0) {
            token.symbol = accept;
            length = pos + 1 - m_pos;
        }
    }
    // No accepting state was reached, so one character is taken to ensure each call moves forward.
    if (length == 0) {
        token.symbol = m_error_symbol;
        length = 1;
    }
    token.text = m_text.substr(m_pos, length);
    consume(length);
    return token;
}

void t_grammar_scanner::skip_rest_of_line()
{
    std::size_t end = m_pos;
    while (end < m_text.size() && m_text[end] != u'\r' && m_text[end] != u'\n')
        ++end;
    consume(end - m_pos);
}

int t_grammar_scanner::next_state(int state, char16_t c) const
{
    const int target = edge_target(state, c);
    // Without case sensitivity, the other case of an ASCII letter is tried only when the character
    // itself has no edge.
    if (target >= 0 || m_tables.parameters.case_sensitive)
        return target;
    const char16_t other = other_letter_case(c);
    return other == c ? -1 : edge_target(state, other);
}

int t_grammar_scanner::edge_target(int state, char16_t c) const
{
    // The first edge whose set holds the character wins.
    for (const t_dfa_edge &edge : m_tables.dfa_states[std::size_t(state)].edges) {
        if (m_tables.char_sets[std::size_t(edge.char_set)].contains(c))
            return edge.target;
    }
    return -1;
}

void t_grammar_scanner::consume(std::size_t count)
{
    const std::size_t end = m_pos + count;
    for (; m_pos < end; ++m_pos) {
        const char16_t c = m_text[m_pos];
        // A CR directly followed by LF is not counted, so "a\r\nb" adds one line, at the LF.
        const bool cr_before_lf = c == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n';
        if (c == u'\n' || (c == u'\r' && !cr_before_lf))
            ++m_line;
    }
}
