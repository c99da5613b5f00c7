#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Splitting texts into lines and into arguments, for the editors, the tools and the stand-in's
// build runner.

// Lines end at CR LF, LF or CR; a line break at the very end makes no empty last line.
QStringList split_lines(const QString &text);

// Arguments separated by blanks (any white space); a part in double quotes keeps its blanks,
// the quotes themselves are dropped and "" gives an empty argument. A quote left open runs to
// the end of the text. Backslashes are plain characters.
QStringList split_quoted_arguments(const QString &text);

// The text that split_quoted_arguments parts into exactly these arguments: each one that is
// empty or holds white space in double quotes, the others as they are. None when an argument
// holds a double quote, which no such text can carry.
std::optional<QString> join_quoted_arguments(const QStringList &arguments);
