#pragma once

#include <string>
#include <vector>

// A compiled grammar table ("GOLD Parser Tables/v1.0" file format) held in memory: the
// symbols, the character sets and the DFA of the scanner, the rules and the LALR states of
// the parser. Every index in it has been checked against the sizes of its tables when it was
// read, so the engine can follow them without further checks.

enum class t_symbol_kind {
    nonterminal = 0,
    terminal = 1,
    whitespace = 2, // noise the scanner skips
    end = 3, // the end of the input
    comment_start = 4,
    comment_end = 5,
    comment_line = 6,
    error = 7, // what the scanner produces for a character it cannot match
};

struct t_grammar_symbol
{
    std::u16string name;
    t_symbol_kind kind = t_symbol_kind::nonterminal;
};

struct t_char_set
{
    std::u16string characters; // sorted, without repeats

    bool contains(char16_t c) const;
};

struct t_grammar_rule
{
    int head = 0; // a nonterminal
    std::vector<int> symbols;
};

struct t_dfa_edge
{
    int char_set = 0;
    int target = 0;
};

struct t_dfa_state
{
    int accept_symbol = -1; // -1: not an accepting state
    std::vector<t_dfa_edge> edges;
};

enum class t_lalr_action_kind { shift = 1, reduce = 2, go_to = 3, accept = 4 };

struct t_lalr_action
{
    int symbol = 0;
    t_lalr_action_kind kind = t_lalr_action_kind::shift;
    int target = 0; // a state for shift and go_to, a rule for reduce, unused for accept
};

struct t_lalr_state
{
    std::vector<t_lalr_action> actions;

    const t_lalr_action *find(int symbol) const;
};

struct t_grammar_parameters
{
    std::u16string name;
    std::u16string version;
    std::u16string author;
    std::u16string about;
    bool case_sensitive = true;
    int start_symbol = 0;
};

struct t_grammar_tables
{
    t_grammar_parameters parameters;
    std::vector<t_grammar_symbol> symbols;
    std::vector<t_char_set> char_sets;
    std::vector<t_grammar_rule> rules;
    std::vector<t_dfa_state> dfa_states;
    std::vector<t_lalr_state> lalr_states;
    int dfa_initial = 0;
    int lalr_initial = 0;
};
