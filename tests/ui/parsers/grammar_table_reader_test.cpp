/*
 * Tests the writer and reader of the binary grammar table format. toy_records gives the toy
 * grammar as records, and each test spoils either those records or the tables before writing them
 * to bytes. read_error returns the reader's message, or "(loaded)" when the read succeeds. A byte
 * list typed by hand pins the writer to the format, and round trips through the reader then check
 * that the reader agrees with it.
 */
#include "grammar_table_writer.h"
#include "toy_grammar.h"
#include "ui/parsers/grammar_table_reader.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::vector<t_cgt_record> toy_records()
{
    return grammar_table_records(toy::tables());
}

// The first record of `kind` whose own index (its second entry) is `index`.
t_cgt_record &record_of(std::vector<t_cgt_record> &records, char kind, int index)
{
    for (t_cgt_record &record : records) {
        if (record.front().value == kind && record.size() > 1 && record[1].value == index)
            return record;
    }
    throw std::logic_error("no such record in the toy table");
}

// "(loaded)" cannot be taken for a reader message, because a failed read must leave a non-empty
// error, as checked below.
std::string read_error(const std::vector<std::uint8_t> &bytes)
{
    t_grammar_tables tables;
    std::string error;
    if (read_grammar_tables(bytes, tables, error))
        return "(loaded)";
    EXPECT_FALSE(error.empty());
    return error;
}

} // namespace

// Typed by hand from the file format, so the writer and the reader cannot agree on a mistake:
// the header, a symbol record (string entry), a DFA state (boolean entry, edges) and an LALR
// state (actions).
TEST(GrammarTableWriter, WritesTheFileFormatByteForByte)
{
    // A record is 'M', an entry count as two bytes low first, and then its entries. Each entry
    // starts with a type byte: 'b' for a byte, 'I' for a two-byte integer low byte first, 'S' for
    // a zero-ended UTF-16LE string, 'B' for a boolean and 'E' for an empty entry. Each LALR action
    // takes four entries: symbol, kind (1 shift, 3 goto here), target, and an empty entry. Three
    // actions plus kind, index and empty make 15.
    const std::vector<std::uint8_t> golden = {
        // "GOLD Parser Tables/v1.0", UTF-16LE, ended by a zero character
        'G', 0, 'O', 0, 'L', 0, 'D', 0, ' ', 0, 'P', 0, 'a', 0, 'r', 0, 's', 0, 'e', 0, 'r', 0, ' ', 0,
        'T', 0, 'a', 0, 'b', 0, 'l', 0, 'e', 0, 's', 0, '/', 0, 'v', 0, '1', 0, '.', 0, '0', 0, 0, 0,
        // symbol 8 "NewLine", a terminal: 4 entries
        'M', 4, 0, 'b', 'S', 'I', 8, 0, 'S', 'N', 0, 'e', 0, 'w', 0, 'L', 0, 'i', 0, 'n', 0, 'e', 0, 0, 0,
        'I', 1, 0,
        // DFA state 4: accepts symbol 8, one edge on character set 4 to state 5: 8 entries
        'M', 8, 0, 'b', 'D', 'I', 4, 0, 'B', 1, 'I', 8, 0, 'E', 'I', 4, 0, 'I', 5, 0, 'E',
        // LALR state 9: shift 7 -> 12, shift 9 -> 11, goto 14 -> 10: 15 entries
        'M', 15, 0, 'b', 'L', 'I', 9, 0, 'E',
        'I', 7, 0, 'I', 1, 0, 'I', 12, 0, 'E',
        'I', 9, 0, 'I', 1, 0, 'I', 11, 0, 'E',
        'I', 14, 0, 'I', 3, 0, 'I', 10, 0, 'E',
    };
    std::vector<t_cgt_record> records = toy_records();
    // The record-list form of the writer is used here, so only these three records, after the
    // header, are compared.
    EXPECT_EQ(write_grammar_table({record_of(records, 'S', 8), record_of(records, 'D', 4), record_of(records, 'L', 9)}),
              golden);
}

TEST(GrammarTableReader, ReadsBackEverythingTheWriterWrote)
{
    t_grammar_tables original = toy::tables();
    // A non-default case setting must survive the round trip along with everything else.
    original.parameters.case_sensitive = false;
    const std::vector<std::uint8_t> bytes = write_grammar_table(original);
    t_grammar_tables read;
    std::string error;
    ASSERT_TRUE(read_grammar_tables(bytes, read, error)) << error;
    // Writing the read tables again must give back the same bytes, so nothing is lost or changed
    // on reading.
    EXPECT_EQ(write_grammar_table(read), bytes);
    EXPECT_EQ(read.parameters.name, u"Toy");
    EXPECT_FALSE(read.parameters.case_sensitive);
    EXPECT_EQ(read.dfa_states[4].accept_symbol, toy::new_line);
    // -1 marks a DFA state that accepts no symbol.
    EXPECT_EQ(read.dfa_states[0].accept_symbol, -1);
}

TEST(GrammarTableReader, KeepsCharacterSetsSortedForLookup)
{
    std::vector<t_cgt_record> records = toy_records();
    // Entry 2 of a character set record is its string. It is written here out of order and with
    // duplicates.
    record_of(records, 'C', 2)[2] = cgt_string(u" \t \t");
    t_grammar_tables tables;
    std::string error;
    ASSERT_TRUE(read_grammar_tables(write_grammar_table(records), tables, error)) << error;
    // The reader sorts the characters and drops duplicates: tab (9) sorts before space (32),
    // leaving two characters for contains() to search.
    EXPECT_EQ(tables.char_sets[2].characters, u"\t ");
    EXPECT_TRUE(tables.char_sets[2].contains(u' '));
    EXPECT_FALSE(tables.char_sets[2].contains(u'x'));
}

TEST(GrammarTableReader, IgnoresCommentRecords)
{
    std::vector<t_cgt_record> records = toy_records();
    // A comment record of kind '!' is placed after the counts and initial states records, among
    // the table records, and must be skipped.
    records.insert(records.begin() + 3, {cgt_byte('!'), cgt_string(u"made by hand")});
    EXPECT_EQ(read_error(write_grammar_table(records)), "(loaded)");
}

TEST(GrammarTableReader, RejectsEveryTruncation)
{
    const std::vector<std::uint8_t> bytes = write_grammar_table(toy::tables());
    // Every proper prefix, from no bytes to one byte short, must be refused.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_NE(read_error(cut), "(loaded)") << "cut at " << size;
    }
}

TEST(GrammarTableReader, RejectsAWrongHeader)
{
    // Encodes text as UTF-16LE, low byte first, matching the header in the file format.
    const auto wide = [](std::u16string_view text) {
        std::vector<std::uint8_t> bytes;
        for (const char16_t c : text) {
            bytes.push_back(std::uint8_t(c & 0xff));
            bytes.push_back(std::uint8_t(c >> 8));
        }
        return bytes;
    };
    const std::vector<std::uint8_t> body = [] {
        const std::vector<std::uint8_t> all = write_grammar_table(toy::tables());
        // The header is 23 characters plus a zero character, two bytes each: 48 bytes.
        return std::vector<std::uint8_t>(all.begin() + 48, all.end()); // without the header
    }();
    struct Case
    {
        const char *name;
        std::vector<std::uint8_t> header;
        const char *error;
    };
    const std::string ascii = "GOLD Parser Tables/v1.0";
    // Each header is followed by the sound body, so only the header can cause the error. A version
    // change, one byte per character, a missing zero character and a prefix alone are all refused
    // alike.
    const Case cases[] = {
        {"another version", wide(std::u16string_view(u"GOLD Parser Tables/v5.0\0", 24)), "Not a grammar table"},
        {"one byte a character", {ascii.c_str(), ascii.c_str() + ascii.size() + 1}, "Not a grammar table"},
        {"no end to the header", wide(u"GOLD Parser Tables/v1.0 and more"), "Not a grammar table"},
        {"a prefix only", wide(std::u16string_view(u"GOLD Parser\0", 12)), "Not a grammar table"},
        {"no header", {}, "Not a grammar table"},
    };
    for (const Case &c : cases) {
        std::vector<std::uint8_t> bytes = c.header;
        bytes.insert(bytes.end(), body.begin(), body.end());
        EXPECT_NE(read_error(bytes).find(c.error), std::string::npos) << c.name << ": " << read_error(bytes);
    }
    // With no bytes at all, the reader reports running out of input instead of a wrong header.
    EXPECT_NE(read_error({}).find("ends too early"), std::string::npos);
}

// A sound table with one thing spoilt; the reader must name what is wrong.
TEST(GrammarTableReader, RejectsIndicesOutsideTheirTables)
{
    struct Case
    {
        const char *name;
        std::function<void(t_grammar_tables &)> spoil;
        const char *error;
    };
    // The numbers follow the toy table's sizes: symbols 0 to 14, character sets 0 to 8, rules 0 to
    // 7, DFA states 0 to 11 and LALR states 0 to 12. Each index named here is one past the end or
    // beyond it, and the message must name it.
    const Case cases[] = {
        {"symbol kind", [](auto &t) { t.symbols[7].kind = t_symbol_kind(8); }, "unknown symbol kind 8"},
        {"rule head", [](auto &t) { t.rules[3].head = 15; }, "symbol index 15 is out of range"},
        {"rule head a terminal", [](auto &t) { t.rules[3].head = toy::number; }, "Rule 3 is not headed by a nonterminal"},
        {"rule symbol", [](auto &t) { t.rules[5].symbols[1] = 400; }, "symbol index 400 is out of range"},
        {"DFA accept symbol", [](auto &t) { t.dfa_states[1].accept_symbol = 15; }, "symbol index 15 is out of range"},
        {"DFA character set", [](auto &t) { t.dfa_states[0].edges[3].char_set = 9; }, "character set index 9"},
        {"DFA target", [](auto &t) { t.dfa_states[7].edges[0].target = 12; }, "DFA state index 12"},
        {"LALR symbol", [](auto &t) { t.lalr_states[2].actions[1].symbol = 65535; }, "symbol index 65535"},
        {"shift target", [](auto &t) { t.lalr_states[0].actions[0].target = 13; }, "LALR state index 13"},
        {"goto target", [](auto &t) { t.lalr_states[9].actions[2].target = 20; }, "LALR state index 20"},
        {"reduced rule", [](auto &t) { t.lalr_states[10].actions[0].target = 8; }, "rule index 8"},
        {"action kind 0", [](auto &t) { t.lalr_states[4].actions[0].kind = t_lalr_action_kind(0); }, "unknown LALR action 0"},
        {"action kind 5", [](auto &t) { t.lalr_states[4].actions[0].kind = t_lalr_action_kind(5); }, "unknown LALR action 5"},
        {"initial DFA state", [](auto &t) { t.dfa_initial = 12; }, "DFA state index 12"},
        {"initial LALR state", [](auto &t) { t.lalr_initial = 13; }, "LALR state index 13"},
        {"start symbol", [](auto &t) { t.parameters.start_symbol = 15; }, "start symbol 15 is out of range"},
        {"no end symbol", [](auto &t) { t.symbols[0].kind = t_symbol_kind::terminal; }, "no end symbol"},
    };
    for (const Case &c : cases) {
        t_grammar_tables tables = toy::tables();
        c.spoil(tables);
        const std::string error = read_error(write_grammar_table(tables));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(GrammarTableReader, RejectsMalformedRecords)
{
    struct Case
    {
        const char *name;
        std::function<void(std::vector<t_cgt_record> &)> spoil;
        const char *error;
    };
    const auto erase = [](std::vector<t_cgt_record> &records, char kind, int index) {
        // The record is copied before erasing, because std::erase compares by value and a
        // reference would point into the vector being changed.
        const t_cgt_record gone = record_of(records, kind, index);
        std::erase(records, gone);
    };
    // Records are spoilt after the tables are turned into records, so the reader meets structures
    // the tables themselves could not express. Index 1 holds the table counts and index 2 the
    // initial states.
    const Case cases[] = {
        {"a symbol missing", [&](auto &r) { erase(r, 'S', 3); }, "lacks symbol 3"},
        {"a character set missing", [&](auto &r) { erase(r, 'C', 8); }, "lacks character set 8"},
        {"a rule missing", [&](auto &r) { erase(r, 'R', 0); }, "lacks rule 0"},
        {"a DFA state missing", [&](auto &r) { erase(r, 'D', 11); }, "lacks DFA state 11"},
        {"an LALR state missing", [&](auto &r) { erase(r, 'L', 5); }, "lacks LALR state 5"},
        {"no table counts", [](auto &r) { r.erase(r.begin() + 1); }, "before the table counts"},
        {"no initial states", [](auto &r) { r.erase(r.begin() + 2); }, "no initial states"},
        {"table counts twice", [](auto &r) { r.push_back(r[1]); }, "counts are given twice"},
        {"a state twice", [](auto &r) { r.push_back(record_of(r, 'L', 4)); }, "LALR state 4 is defined twice"},
        {"own index past the table", [](auto &r) { record_of(r, 'S', 14)[1] = cgt_integer(15); },
         "symbol index 15 is out of range"},
        {"unknown record kind", [](auto &r) { r.push_back({cgt_byte('X'), cgt_integer(0)}); }, "unknown record kind"},
        {"record without a kind", [](auto &r) { r.push_back({cgt_integer('S')}); }, "A record without its kind"},
        {"empty record", [](auto &r) { r.push_back({}); }, "A record without its kind"},
        {"entry of the wrong type", [](auto &r) { record_of(r, 'S', 2)[3] = cgt_byte(2); }, "is of type 'b' where 'I'"},
        {"too many entries", [](auto &r) { record_of(r, 'S', 2).push_back(cgt_empty()); }, "more entries than"},
        {"too few entries", [](auto &r) { record_of(r, 'S', 2).pop_back(); }, "too few entries"},
        {"an edge cut short", [](auto &r) { record_of(r, 'D', 0).pop_back(); }, "too few entries"},
        {"an action cut short", [](auto &r) { record_of(r, 'L', 0).resize(9); }, "too few entries"},
        {"a rule without its reserved entry", [](auto &r) { record_of(r, 'R', 1)[3] = cgt_integer(11); },
         "is of type 'I' where 'E'"},
    };
    for (const Case &c : cases) {
        std::vector<t_cgt_record> records = toy_records();
        c.spoil(records);
        const std::string error = read_error(write_grammar_table(records));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(GrammarTableReader, RejectsBytesThatAreNoRecordOrEntry)
{
    const std::vector<std::uint8_t> sound = write_grammar_table(toy::tables());
    std::vector<std::uint8_t> bytes = sound;
    // The sound bytes end exactly where the stray byte begins, so the error must name that offset.
    bytes.push_back('N');
    EXPECT_NE(read_error(bytes).find("Expected a record at byte " + std::to_string(sound.size())), std::string::npos);

    bytes = sound;
    // A well-formed 'M' with count 2 and a '!' kind, whose second entry has the unknown type byte
    // 'Z', 90.
    const std::vector<std::uint8_t> odd_entry = {'M', 2, 0, 'b', '!', 'Z', 0};
    bytes.insert(bytes.end(), odd_entry.begin(), odd_entry.end());
    EXPECT_NE(read_error(bytes).find("Unknown entry type 90"), std::string::npos);
}
