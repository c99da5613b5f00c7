#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Reads a delimited text (the extension list of a file type, ".c;.cpp") as a list of entries:
//
// - entries are separated by the delimiter; blanks and control characters around an entry are
//   skipped, and a blank alone also separates two entries ("a b" gives a and b);
// - an entry that begins with the quote runs to the next lone quote, two quotes inside it
//   standing for one; any other entry ends at a blank, a control character or the delimiter;
// - two delimiters in a row give an empty entry, and so does a delimiter at the end ("a;"
//   gives a and an empty entry); blanks after that last delimiter change nothing ("a; " gives
//   the same two entries);
// - a text of nothing but blanks gives no entry.
QStringList read_delimited_text(const QString &text, QChar delimiter = QLatin1Char(';'),
                                QChar quote = QLatin1Char('"'));
