#pragma once

#include "grammar_tables.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The file starts with this text (UTF-16LE, ended by a zero character), followed by records.
inline constexpr std::u16string_view grammar_tables_header = u"GOLD Parser Tables/v1.0";

// Reads a compiled grammar table from the bytes of its file. Answers false, with a sentence
// in `error`, for anything that is not one complete and consistent table: a wrong header, a
// file cut short, an unknown record or entry, an entry of the wrong type, a missing or twice
// defined table entry, or an index that points outside its table. Never reads past `bytes`.
bool read_grammar_tables(std::span<const std::uint8_t> bytes, t_grammar_tables &tables, std::string &error);
