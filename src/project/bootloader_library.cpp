#include "bootloader_library.h"

#include "model/dynamic_library.h"

#include <QCoreApplication>

#include <memory>

namespace bootloader_library {
namespace {

using t_execute2 = int (*)(const char *, const char *, const char *, const char *, const char *, const char *);
using t_text = const char *(*)();

struct t_binding
{
    QString file;
    std::unique_ptr<QLibrary> library;
    t_execute2 execute2 = nullptr;
    t_text get_command = nullptr;
    t_text get_output = nullptr;
};

t_binding &binding()
{
    static t_binding instance;
    return instance;
}

template <class T>
T entry(QLibrary &library, const char *name)
{
    return reinterpret_cast<T>(get_library_proc(library, name));
}

QString text(t_text read)
{
    return QString::fromUtf8(read());
}

} // namespace

QString default_file()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libbootloaders.so");
}

void set_file(const QString &absolute_path)
{
    binding() = t_binding();
    binding().file = absolute_path;
}

QString file()
{
    const QString &chosen = binding().file;
    return chosen.isEmpty() ? default_file() : chosen;
}

int execute2(const QString &command_template, const QString &programmer_folder, const QString &port,
             const QString &upload_file_name, const QString &content, const QString &programmer_key)
{
    return binding().execute2(command_template.toUtf8().constData(), programmer_folder.toUtf8().constData(),
                              port.toUtf8().constData(), upload_file_name.toUtf8().constData(),
                              content.toUtf8().constData(), programmer_key.toUtf8().constData());
}

QString get_command()
{
    return text(binding().get_command);
}

QString get_output()
{
    return text(binding().get_output);
}

} // namespace bootloader_library

bool load_bootloaders_dll()
{
    using namespace bootloader_library;
    t_binding &b = binding();
    if (b.library)
        return true;
    std::unique_ptr<QLibrary> library = load_library(file());
    if (!library)
        return false;
    b.execute2 = entry<t_execute2>(*library, "execute2");
    b.get_command = entry<t_text>(*library, "get_command");
    b.get_output = entry<t_text>(*library, "get_output");
    if (!b.execute2 || !b.get_command || !b.get_output) {
        const QString chosen = b.file;
        b = t_binding();
        b.file = chosen;
        return false;
    }
    b.library = std::move(library);
    return true;
}
