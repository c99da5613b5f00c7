#pragma once

#include <QFlags>
#include <QString>

#include <functional>

// The options of a search from the find and replace frame, as it hands them to its search
// event and the editor page takes them.
enum class t_search_option : unsigned {
    match_case = 0x1,
    whole_word = 0x2,
    backwards = 0x4,
    entire_scope = 0x8,    // from the start of the text (its end when searching backwards)
    replace = 0x20,        // replace the next match
    replace_all = 0x40,    // replace every match from the start point on
    find_continue = 0x800, // set on every search of the frame
};
Q_DECLARE_FLAGS(t_search_options, t_search_option)
Q_DECLARE_OPERATORS_FOR_FLAGS(t_search_options)

// A search request: (search text, replacement text, options); true when something was found.
using t_search_event = std::function<bool(const QString &find, const QString &replace, t_search_options options)>;
