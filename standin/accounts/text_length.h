#pragma once

#include <QStringView>

namespace standin {

// How long a text is where the server holds it to a limit: in characters as people count
// them, and in the bytes a file system takes for it.

// Unicode code points: a pair of UTF-16 surrogates is one character.
qsizetype character_count(QStringView text);
// Whether the text has at most `limit` characters; a long text is not counted past it.
bool has_at_most_characters(QStringView text, qsizetype limit);
// The bytes of the text in UTF-8 (a lone surrogate counts as the replacement character).
qsizetype utf8_length(QStringView text);

} // namespace standin
