/*
 * Splits a delimited text into entries by walking it once with a single index. Quoted entries and
 * bare entries are read by separate loops, and blanks are skipped between them.
 */
#include "delimited_text.h"

namespace {

bool is_blank(QChar c)
{
    // Space and every code below it count as blank, so tabs and line breaks separate entries too.
    return c.unicode() <= ' ';
}

} // namespace

QStringList read_delimited_text(const QString &text, QChar delimiter, QChar quote)
{
    QStringList entries;
    const qsizetype end = text.size();
    qsizetype i = 0;
    const auto skip_blanks = [&] {
        while (i < end && is_blank(text.at(i)))
            ++i;
    };

    skip_blanks();
    if (i == end)
        return entries;
    for (;;) {
        QString entry;
        if (text.at(i) == quote) {
            // A quote never closed runs the entry to the end of the text.
            for (++i; i < end; ++i) {
                if (text.at(i) != quote) {
                    entry.append(text.at(i));
                    continue;
                }
                // A doubled quote is one literal quote. For example, "a""b" gives a"b.
                if (i + 1 < end && text.at(i + 1) == quote) {
                    entry.append(quote);
                    ++i;
                    continue;
                }
                ++i; // the closing quote
                break;
            }
        } else {
            while (i < end && !is_blank(text.at(i)) && text.at(i) != delimiter)
                entry.append(text.at(i++));
        }
        entries.append(entry);

        skip_blanks();
        if (i == end)
            return entries;
        // With no delimiter here, the loop reads the next entry at once, which is how "a b" yields
        // two entries.
        if (text.at(i) == delimiter) {
            ++i;
            skip_blanks();
            if (i == end) {
                entries.append(QString()); // the text ends right after a delimiter
                return entries;
            }
        }
    }
}
