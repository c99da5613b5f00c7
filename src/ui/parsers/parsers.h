#pragma once

#include "base_parser.h"

#include <QString>
#include <QStringList>

#include <memory>

// The parser kind of a file, from its extension (the text from the last "." on):
// 0 BASIC dialect, 1 Pascal, 2 C++, 3 Java, 4 C#, 5 Wiring and C, 6 ".bs2" BASIC, 7 assembler
// (no parser), 8 BASIC and B++. Raises t_error "Unsupported filetype [<name>]" for any other.
int parser_kind_of_file(const QString &file_name);

// The syntax check of one source file. Use: create it with the file's name and text (raises
// t_error for a file it has no parser for), set the file name and the message event, then
// execute() once; it reports exactly one message, "OK" at level 0 or an error at level 2.
class TParser
{
public:
    TParser(const QString &file_name, const QString &text);
    ~TParser();
    TParser(const TParser &) = delete;
    TParser &operator=(const TParser &) = delete;

    int kind() const { return m_kind; }

    void set_file_name(const QString &name);
    void set_on_message(t_parser_message_event event);
    void set_expected_only(bool expected_only);

    // True when the text was accepted.
    bool execute();

private:
    int m_kind = 0;
    QStringList m_source_lines;
    std::unique_ptr<TBaseParser> m_language_parser;
    bool m_expected_only = false;
};
