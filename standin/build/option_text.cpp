#include "option_text.h"

#include "member_options.h"

namespace {

QString fill_prefixed(QString text, const QString &prefix, const QList<t_field_value> &fields)
{
    for (const t_field_value &field : fields)
        text.replace(prefix + field.name + QLatin1Char(')'), field.value, Qt::CaseInsensitive);
    return text;
}

} // namespace

QStringList split_option_text(const QString &text)
{
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool has_argument = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            has_argument = true;
        } else if (c.isSpace() && !quoted) {
            if (has_argument)
                arguments.append(current);
            current.clear();
            has_argument = false;
        } else {
            current.append(c);
            has_argument = true;
        }
    }
    if (has_argument)
        arguments.append(current);
    return arguments;
}

QString fill_field_values(QString text, const QList<t_field_value> &board_fields, const QList<t_field_value> &device_fields)
{
    text = fill_prefixed(text, QStringLiteral("$(_BOARD_"), board_fields);
    return fill_prefixed(text, QStringLiteral("$(_DEVICE_"), device_fields);
}

bool request_arguments(const QString &text, const t_toolchain &toolchain, QStringList &arguments, QString &error)
{
    QStringList filled;
    for (const QString &part : split_option_text(text))
        filled.append(fill_field_values(part, toolchain.board_fields, toolchain.device_fields));
    if (!check_member_options(filled, error))
        return false;
    arguments.append(filled);
    return true;
}

bool request_value_arguments(const QStringList &values, const QString &option, const t_toolchain &toolchain,
                             QStringList &arguments, QString &error)
{
    QStringList filled;
    for (const QString &value : values) {
        const QString text = fill_field_values(value.trimmed(), toolchain.board_fields, toolchain.device_fields);
        if (!text.isEmpty())
            filled.append(option + text);
    }
    if (!check_member_options(filled, error))
        return false;
    arguments.append(filled);
    return true;
}
