#pragma once

#include "grammar_tables.h"
#include "grammar_token.h"

#include <string>

// Splits a text into tokens with the DFA of a grammar table: the longest match wins; a
// character that starts no match becomes a one-character token of the error symbol; the end
// of the text gives the end symbol with empty text. Counts lines as it goes: a line ends at
// CR LF, at a lone LF or at a lone CR.
class t_grammar_scanner
{
public:
    explicit t_grammar_scanner(const t_grammar_tables &tables);

    void open(std::u16string text);
    t_token next_token();
    // Moves up to the next line break (which stays for the next token) or the end of the text.
    void skip_rest_of_line();
    int line() const { return m_line; }

private:
    int next_state(int state, char16_t c) const;
    int edge_target(int state, char16_t c) const;
    void consume(std::size_t count);

    const t_grammar_tables &m_tables;
    int m_end_symbol = -1;
    int m_error_symbol = -1;
    std::u16string m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};
