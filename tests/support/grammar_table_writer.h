#pragma once

#include "ui/parsers/grammar_tables.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes compiled grammar table files for tests, record by record, so a test can also write
// what no sound table holds (a wrong entry type, a record out of place, an index past its
// table).

struct t_cgt_entry
{
    char type = 'E'; // 'E' empty, 'b' byte, 'B' boolean, 'I' integer, 'S' string
    int value = 0;
    std::u16string text;

    bool operator==(const t_cgt_entry &) const = default;
};

t_cgt_entry cgt_empty();
t_cgt_entry cgt_byte(int value);
t_cgt_entry cgt_boolean(bool value);
t_cgt_entry cgt_integer(int value);
t_cgt_entry cgt_string(std::u16string text);

using t_cgt_record = std::vector<t_cgt_entry>;

// The records of a table in the usual order: parameters, counts, initial states, symbols,
// character sets, rules, DFA states, LALR states.
std::vector<t_cgt_record> grammar_table_records(const t_grammar_tables &tables);

// The header followed by the records.
std::vector<std::uint8_t> write_grammar_table(const std::vector<t_cgt_record> &records);
std::vector<std::uint8_t> write_grammar_table(const t_grammar_tables &tables);
