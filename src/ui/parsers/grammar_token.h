#pragma once

#include <string>
#include <vector>

struct t_reduction;

// A token on the parse stack: a terminal read by the scanner, or a nonterminal made by a
// reduction.
struct t_token
{
    int symbol = -1; // -1: an unrecognised character in a table without an error symbol
    std::u16string text; // the characters of a terminal; empty for a nonterminal
    int line = 1; // where a terminal starts, counting from 1
    t_reduction *reduction = nullptr; // the reduction that made a nonterminal, owned by the engine
};

// One applied rule with the tokens it took off the stack.
struct t_reduction
{
    int rule = 0;
    std::vector<t_token> tokens;
    int line = 0; // for the caller to note where the reduction happened
};
