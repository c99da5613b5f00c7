#include "option_text.h"

namespace {

QString fill_prefixed(QString text, const QString &prefix, const QList<t_field_value> &fields)
{
    for (const t_field_value &field : fields)
        text.replace(prefix + field.name + QLatin1Char(')'), field.value, Qt::CaseInsensitive);
    return text;
}

bool is_refused_linker_option(const QString &option)
{
    return option == QLatin1String("-o") || option.startsWith(QLatin1String("--output"))
        || option.startsWith(QLatin1String("-plugin")) || option.startsWith(QLatin1String("--plugin"))
        || option.startsWith(QLatin1Char('@'));
}

bool is_refused(const QString &argument)
{
    static const char *const refused_prefixes[] = {"-o", "-B", "-wrapper", "-fplugin", "-specs", "--specs", "@",
                                                   "-Xlinker", "-Xassembler", "-Xpreprocessor", "--output"};
    for (const char *prefix : refused_prefixes) {
        if (argument.startsWith(QLatin1String(prefix)))
            return true;
    }
    if (argument.startsWith(QLatin1String("-Wl,")) || argument.startsWith(QLatin1String("-Wa,"))) {
        const QStringList parts = argument.mid(4).split(QLatin1Char(','));
        for (const QString &part : parts) {
            if (is_refused_linker_option(part))
                return true;
        }
    }
    return false;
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
    for (const QString &part : split_option_text(text)) {
        const QString argument = fill_field_values(part, toolchain.board_fields, toolchain.device_fields);
        if (is_refused(argument)) {
            error = QStringLiteral("The option \"%1\" is not allowed on this server").arg(argument);
            return false;
        }
        arguments.append(argument);
    }
    return true;
}
