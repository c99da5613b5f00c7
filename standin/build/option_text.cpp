/*
 * Turns option texts from build options into checked argument lists. Each text is split into
 * arguments, board placeholders are filled before device placeholders in every argument, and the
 * whole list must pass check_member_options before anything is appended to the caller's arguments.
 */
#include "option_text.h"

#include "member_options.h"

#include "tables/text_split.h"

namespace {

QString fill_prefixed(QString text, const QString &prefix, const QList<t_field_value> &fields)
{
    // Each field in turn replaces "<prefix><name>)" in any letter case; with "$(_BOARD_" and field
    // "cpu", "$(_board_CPU)" is filled. A value that contains a later field's placeholder is
    // filled again by that field.
    for (const t_field_value &field : fields)
        text.replace(prefix + field.name + QLatin1Char(')'), field.value, Qt::CaseInsensitive);
    return text;
}

} // namespace

QString fill_field_values(QString text, const QList<t_field_value> &board_fields, const QList<t_field_value> &device_fields)
{
    text = fill_prefixed(text, QStringLiteral("$(_BOARD_"), board_fields);
    return fill_prefixed(text, QStringLiteral("$(_DEVICE_"), device_fields);
}

bool request_arguments(const QString &text, const t_toolchain &toolchain, QStringList &arguments, QString &error)
{
    QStringList filled;
    for (const QString &part : split_quoted_arguments(text))
        filled.append(fill_field_values(part, toolchain.board_fields, toolchain.device_fields));
    if (!check_member_options(filled, error))
        return false;
    // The caller's list grows only after every argument has passed; a refusal leaves it untouched.
    arguments.append(filled);
    return true;
}

bool request_value_arguments(const QStringList &values, const QString &option, const t_toolchain &toolchain,
                             QStringList &arguments, QString &error)
{
    QStringList filled;
    for (const QString &value : values) {
        // Values are trimmed before filling, and a value that is empty after filling adds no
        // argument at all, not even the bare option.
        const QString text = fill_field_values(value.trimmed(), toolchain.board_fields, toolchain.device_fields);
        if (!text.isEmpty())
            filled.append(option + text);
    }
    if (!check_member_options(filled, error))
        return false;
    arguments.append(filled);
    return true;
}
