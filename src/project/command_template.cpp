/*
 * Turns a programmer's command template into a tool's argument list, and arguments back into one
 * text. fill_command_template splits the text first, then lets fill_fields rewrite each argument
 * and fill_argument replace the port, path and file-name placeholders in one left-to-right pass;
 * the port is checked only in arguments that hold its placeholder. fill_each_argument rebuilds
 * template text and command_display_text a line for display.
 */
#include "command_template.h"

#include "tables/display_text.h"
#include "tables/quorbix_error.h"
#include "tables/text_split.h"
#include "port_name.h"

#include <array>

namespace {

struct t_fill
{
    QLatin1String name;
    // Points at the caller's optional, so a placeholder without a value is skipped and stays in
    // the text.
    const std::optional<QString> *value;
};

void check_port(const QString &port)
{
    if (!is_valid_port_name(port))
        throw t_error(QStringLiteral("Invalid COM port name: \"%1\"").arg(port));
}

QString fill_argument(const QString &argument, const std::array<t_fill, 3> &fills)
{
    QString filled;
    qsizetype from = 0;
    for (;;) {
        qsizetype at = -1;
        const t_fill *found = nullptr;
        for (const t_fill &fill : fills) {
            if (!fill.value->has_value())
                continue;
            const qsizetype position = argument.indexOf(fill.name, from);
            // Of the placeholders found, the earliest position wins, so values are written in text
            // order: in "-P$(COM_PORT):$(FILENAME)" with both set, the port is filled first, then
            // the search resumes after it and finds the file name.
            if (position >= 0 && (at < 0 || position < at)) {
                at = position;
                found = &fill;
            }
        }
        if (!found) {
            filled += QStringView(argument).mid(from);
            return filled;
        }
        filled += QStringView(argument).mid(from, at - from);
        filled += **found->value;
        // Searching resumes after the placeholder in the source, never inside the inserted value,
        // so a value that holds "$(FILENAME)" stays literal.
        from = at + found->name.size();
    }
}

bool needs_quotes(const QString &argument)
{
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument) {
        if (c.isSpace() || c == QLatin1Char('"'))
            return true;
    }
    return false;
}

} // namespace

QStringList fill_command_template(const QString &text, const t_command_values &values)
{
    QString source = text;
    if (values.mspdebug_lib)
        source.replace(placeholder::mspdebug_lib, QLatin1String(" tilib "));
    const std::array<t_fill, 3> fills{{{placeholder::com_port, &values.com_port},
                                       {placeholder::programmer_path, &values.programmer_path},
                                       {placeholder::file_name, &values.file_name}}};
    QStringList arguments = split_quoted_arguments(source);
    for (QString &argument : arguments) {
        if (values.fill_fields)
            argument = values.fill_fields(argument);
        // Checked after fill_fields, so a port placeholder that a field value brought into the
        // argument is checked too.
        if (values.com_port && argument.contains(placeholder::com_port))
            check_port(*values.com_port);
        argument = fill_argument(argument, fills);
    }
    return arguments;
}

QString command_display_text(const QString &program, const QStringList &arguments)
{
    QStringList parts;
    parts.reserve(arguments.size() + 1);
    for (const QString &part : QStringList{program} + arguments) {
        if (!needs_quotes(part)) {
            parts.append(part);
            continue;
        }
        QString escaped = part;
        escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
        parts.append(QLatin1Char('"') + escaped + QLatin1Char('"'));
    }
    return parts.join(QLatin1Char(' '));
}

QString fill_each_argument(const QString &command_template, const std::function<QString(const QString &)> &fill)
{
    QStringList arguments = split_quoted_arguments(command_template);
    for (QString &argument : arguments) {
        argument = fill(argument);
        if (argument.contains(QLatin1Char('"')))
            throw t_error(QStringLiteral("The programmer's command line holds a double quote in \"%1\".")
                              .arg(display_safe_text(argument)));
    }
    return *join_quoted_arguments(arguments);
}
