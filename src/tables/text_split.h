#pragma once

#include <QString>
#include <QStringList>

// Splitting texts into lines and into arguments, for the editors, the tools and the stand-in's
// build runner.

// Lines end at CR LF, LF or CR; a line break at the very end makes no empty last line.
QStringList split_lines(const QString &text);

// Arguments separated by blanks (any white space); a part in double quotes keeps its blanks,
// the quotes themselves are dropped and "" gives an empty argument. A quote left open runs to
// the end of the text. Backslashes are plain characters.
QStringList split_quoted_arguments(const QString &text);
