#include "tables/quorbix_error.h"
#include "tables/text_split.h"
#include "project/command_template.h"
#include "project/port_name.h"
#include "project/upload_arguments.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// The input is a template, a port, a folder, a file name and a board's field value, parted by
// NUL bytes. Whatever the values hold, filling them in keeps the template's arguments: as many,
// and every argument without a placeholder as it was, also when the field value is filled in
// and the template handed on as a text. A port is refused only where it would fill an argument.
// The allow-list of every tool reads whatever comes out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const auto part = [&parts](int i) { return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString(); };
    const QString text = part(0);
    t_command_values values;
    values.com_port = part(1);
    values.programmer_path = part(2);
    values.file_name = part(3);

    const QStringList split = split_quoted_arguments(text);
    QStringList filled;
    try {
        filled = fill_command_template(text, values);
    } catch (const t_error &) {
        const bool port_fills = std::any_of(split.cbegin(), split.cend(), [](const QString &argument) {
            return argument.contains(placeholder::com_port);
        });
        if (is_valid_port_name(*values.com_port) || !port_fills)
            std::abort();
        return 0;
    }
    if (filled.size() != split.size())
        std::abort();

    const QString field_value = part(4);
    const auto fill_field = [&field_value](const QString &argument) {
        return QString(argument).replace(QLatin1String("$(_BOARD_x)"), field_value);
    };
    try {
        if (split_quoted_arguments(fill_each_argument(text, fill_field)).size() != split.size())
            std::abort();
    } catch (const t_error &) {
        if (!field_value.contains(QLatin1Char('"')))
            std::abort();
    }
    for (const char *tool : {"avrdude", "bossac", "dfu-util", "mspdebug", "atprogram"})
        upload_arguments_refusal(QString::fromLatin1(tool), filled, {*values.com_port, *values.file_name, *values.programmer_path});
    for (qsizetype i = 0; i < split.size(); ++i) {
        const QString &argument = split.at(i);
        const bool has_placeholder = argument.contains(placeholder::com_port) ||
                                     argument.contains(placeholder::programmer_path) ||
                                     argument.contains(placeholder::file_name);
        if (!has_placeholder && filled.at(i) != argument)
            std::abort();
    }
    return 0;
}
