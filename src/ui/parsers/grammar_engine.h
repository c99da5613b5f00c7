#pragma once

#include "grammar_scanner.h"
#include "grammar_tables.h"
#include "grammar_token.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What one parse step ends with.
enum class t_parse_message {
    empty = 0,
    token_read = 1,
    reduction = 2,
    accept = 3,
    not_loaded_error = 4,
    lexical_error = 5,
    syntax_error = 6,
    comment_error = 7, // the text ends inside a block comment
    internal_error = 8, // an inconsistent table, or a parse that ran past its step limit
};

// An LALR parser driven by a compiled grammar table. Load a table, open a text, then call
// parse() until it answers accept or an error; it stops at every token read and every
// reduction the caller may want to see. Block comments nest; a line comment runs to the end
// of its line. Once a parse has ended, parse() keeps answering how it ended.
//
// A parse may take a number of steps proportional to the text; a table that makes it loop
// (reductions that never consume input) ends with internal_error instead of hanging.
class t_grammar_engine
{
public:
    t_grammar_engine();
    ~t_grammar_engine();
    t_grammar_engine(const t_grammar_engine &) = delete;
    t_grammar_engine &operator=(const t_grammar_engine &) = delete;

    bool load_tables(std::span<const std::uint8_t> bytes);
    bool load_tables_file(const std::filesystem::path &file);
    bool loaded() const { return m_loaded; }
    const std::string &load_error() const { return m_load_error; }
    const t_grammar_tables &tables() const { return m_tables; }

    void open_text(std::u16string text);
    // A rule whose right side is a single nonterminal makes no reduction of its own.
    void set_trim_reductions(bool trim) { m_trim_reductions = trim; }

    t_parse_message parse();

    // The reduction of the last reduction step.
    t_reduction *current_reduction() const { return m_current_reduction; }
    // The token the parser looks at: the last one read from the text.
    const t_token &current_token() const { return m_current_token; }
    int current_line() const { return m_current_token.line; }
    // After a syntax error: the terminals the parser would have taken instead.
    const std::vector<int> &expected_symbols() const { return m_expected_symbols; }
    const std::u16string &symbol_name(int symbol) const;

private:
    enum class t_token_result { accept, shift, reduce_normal, reduce_trimmed, syntax_error, internal_error };

    struct t_stack_entry
    {
        t_token token;
        int state = 0;
    };

    t_symbol_kind kind_of(int symbol) const;
    t_token_result parse_token(const t_token &token);
    t_token_result reduce(int rule_index);
    bool push(t_token token, int state);
    t_parse_message finish(t_parse_message message);

    t_grammar_tables m_tables;
    bool m_loaded = false;
    std::string m_load_error;
    bool m_trim_reductions = false;

    std::unique_ptr<t_grammar_scanner> m_scanner;
    std::vector<t_stack_entry> m_stack;
    std::optional<t_token> m_input;
    t_token m_current_token;
    int m_comment_level = 0;
    std::vector<std::unique_ptr<t_reduction>> m_reductions; // every reduction of this parse
    t_reduction *m_current_reduction = nullptr;
    std::vector<int> m_expected_symbols;
    std::size_t m_steps = 0;
    std::size_t m_step_limit = 0;
    std::size_t m_depth_limit = 0;
    std::optional<t_parse_message> m_ended;
};
