/*
 * Drives search_editor directly on a bare QsciScintilla. A table of cases each sets a text and a
 * selection, runs one find or replace with the given options, and compares the result, the text
 * and the selection afterwards. A second test calls it over and over in each direction, showing
 * that repeated finds visit every match once and then answer false.
 */
#include "ui/source/editor_search.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

using option = t_search_option;

struct Case
{
    const char *what;
    const char *text;
    int anchor; // the selection before the search; anchor == caret: just the caret
    int caret;
    const char *find;
    const char *replace;
    t_search_options options;
    bool found;
    const char *text_after; // nullptr: unchanged
    // The selection afterwards. After a backward find the anchor is the match's end and the caret
    // its start: "one" at 8..11 gives anchor 11, caret 8.
    int anchor_after;
    int caret_after;
};

// Positions count bytes; every text but the last is ASCII.
const t_search_options go = option::find_continue;
// After a replace the selection collapses. A forward replace leaves the caret after the new text
// ("a b a b", the b at 2 becomes c, caret 3); a backward one leaves it before the new text (the
// last b at 6 becomes cc, caret 6). Replace all searches on past each replacement, so "a" to "aa"
// in "a b a" ends as "aa b aa", caret 7. In "beyond ASCII", ö and ß take two bytes each, so
// "größe" is 7 bytes and the second one spans 8 to 15.
const Case cases[] = {
    {"forward from the caret", "one two one two", 0, 0, "two", "", go, true, nullptr, 4, 7},
    {"forward from the selection's end", "one two one two", 4, 7, "two", "", go, true, nullptr, 12, 15},
    {"not past the end", "one two one two", 12, 15, "two", "", go, false, nullptr, 12, 15},
    {"a match may start at the caret", "one two", 4, 4, "two", "", go, true, nullptr, 4, 7},
    {"from top", "one two one two", 15, 15, "one", "", go | option::entire_scope, true, nullptr, 0, 3},
    {"backward from the caret", "one two one two", 15, 15, "one", "", go | option::backwards, true, nullptr, 11, 8},
    {"backward from the selection's start", "one two one two", 11, 8, "one", "", go | option::backwards, true, nullptr, 3, 0},
    {"backward not past the start", "one two one two", 3, 0, "one", "", go | option::backwards, false, nullptr, 3, 0},
    {"backward from top starts at the end", "one two one two", 0, 0, "two", "", go | option::backwards | option::entire_scope,
     true, nullptr, 15, 12},
    {"any case", "Alpha alpha", 0, 0, "ALPHA", "", go, true, nullptr, 0, 5},
    {"match case", "Alpha alpha", 0, 0, "alpha", "", go | option::match_case, true, nullptr, 6, 11},
    {"match case, none", "Alpha", 0, 0, "ALPHA", "", go | option::match_case, false, nullptr, 0, 0},
    {"whole word", "cat concat cat", 1, 1, "cat", "", go | option::whole_word, true, nullptr, 11, 14},
    {"part of a word", "cat concat cat", 1, 1, "cat", "", go, true, nullptr, 7, 10},
    {"empty search text", "abc", 0, 0, "", "", go, false, nullptr, 0, 0},
    {"replace the next match", "a b a b", 0, 0, "b", "c", go | option::replace, true, "a c a b", 3, 3},
    {"replace after a find: the next one", "a b a b", 2, 3, "b", "c", go | option::replace, true, "a b a c", 7, 7},
    {"replace backward", "a b a b", 7, 7, "b", "cc", go | option::replace | option::backwards, true, "a b a cc", 6, 6},
    {"replace, none", "a b", 0, 0, "x", "y", go | option::replace, false, nullptr, 0, 0},
    {"replace all moves past each replacement", "a b a", 0, 0, "a", "aa", go | option::replace_all, true,
     "aa b aa", 7, 7},
    {"replace all from the caret on", "a a a", 2, 2, "a", "b", go | option::replace_all, true, "a b b", 5, 5},
    {"replace all backward from the caret", "a a a", 3, 3, "a", "b", go | option::replace_all | option::backwards,
     true, "b b a", 0, 0},
    {"replace all from top", "a a a", 5, 5, "a", "", go | option::replace_all | option::entire_scope, true, "  ", 2, 2},
    {"replace all backward from top", "xa xa", 0, 0, "xa", "x", go | option::replace_all | option::backwards | option::entire_scope,
     true, "x x", 0, 0},
    {"replace all whole words in case", "Cat cat concat cat", 0, 0, "cat", "dog",
     go | option::replace_all | option::whole_word | option::match_case, true, "Cat dog concat dog", 18, 18},
    {"replace all, none", "a b", 0, 0, "x", "y", go | option::replace_all, false, nullptr, 0, 0},
    {"beyond ASCII", "größe größe", 7, 7, "größe", "", go | option::match_case, true, nullptr, 8, 15},
};

} // namespace

TEST(EditorSearch, FindsAndReplacesFromTheCaretInTheChosenDirection)
{
    QsciScintilla editor;
    // UTF-8 mode stores "größe" in the 7 bytes the last case counts.
    editor.setUtf8(true);
    for (const Case &c : cases) {
        editor.setText(QString::fromUtf8(c.text));
        // SCI_SETSEL takes the anchor first and the caret second, so a case can set a backward
        // selection such as anchor 11, caret 8.
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(c.anchor), long(c.caret));
        const bool found =
            search_editor(editor, QString::fromUtf8(c.find), QString::fromUtf8(c.replace), c.options);
        EXPECT_EQ(found, c.found) << c.what;
        // A case whose text_after is nullptr expects the text it started with.
        EXPECT_EQ(editor.text(), QString::fromUtf8(c.text_after ? c.text_after : c.text)) << c.what;
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETANCHOR), c.anchor_after) << c.what;
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), c.caret_after) << c.what;
    }
}

TEST(EditorSearch, RepeatedFindsVisitEveryMatchOnceAndStop)
{
    QsciScintilla editor;
    // Matches start at 0, 6, 9 and 10. The last two touch, so each find must go on from the end of
    // the previous match, not one past it.
    editor.setText(QStringLiteral("x\nfoo x\n\nxx"));
    for (const t_search_options direction : {t_search_options(), t_search_options(option::backwards)}) {
        const bool backwards = direction.testFlag(option::backwards);
        // Backward starts with the caret at the end of the text, so the first find is the last x.
        const long start = backwards ? editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) : 0;
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(start));
        std::vector<long> matches;
        // The loop ends on the first false. A search that wrapped around would list a start twice
        // or never stop.
        while (search_editor(editor, QStringLiteral("x"), QString(), option::find_continue | direction))
            matches.push_back(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
        const std::vector<long> forward = {0, 6, 9, 10};
        EXPECT_EQ(matches, backwards ? std::vector<long>(forward.rbegin(), forward.rend()) : forward);
    }
}
