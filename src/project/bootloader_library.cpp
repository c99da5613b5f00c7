/*
 * Binds the bootloader library's entry points once per process and forwards the IDE's calls to it.
 * load_bootloaders_dll loads file() and fills one static t_binding; set_file resets that binding
 * so the next load starts over with the new path. execute2 converts its arguments to UTF-8 and,
 * when the watched entry exists, passes a C struct whose context points at the caller's t_watch
 * and whose callbacks turn the library's C strings back into QStrings.
 */
#include "bootloader_library.h"

#include "model/dynamic_library.h"

#include <QCoreApplication>

#include <memory>

// The library's own type, as its header declares it (the IDE does not include the library's
// header): the entry point is called with exactly the type it was made with.
struct bootloaders_watch
{
    void *context;
    void (*on_command)(void *context, const char *command);
    void (*on_line)(void *context, const char *line);
    int (*on_idle)(void *context);
};

namespace bootloader_library {
namespace {

using t_execute2 = int (*)(const char *, const char *, const char *, const char *, const char *, const char *);
using t_text = const char *(*)();

using t_execute2_watched = int (*)(const char *, const char *, const char *, const char *, const char *,
                                   const char *, const bootloaders_watch *);

// The only context handed to the library is the t_watch that execute2 puts into the C struct, so
// the cast gives back the caller's watch.
const t_watch &watch_of(void *context)
{
    return *static_cast<const t_watch *>(context);
}

void report_command(void *context, const char *command)
{
    if (watch_of(context).on_command)
        watch_of(context).on_command(QString::fromUtf8(command));
}

void report_line(void *context, const char *line)
{
    if (watch_of(context).on_line)
        watch_of(context).on_line(QString::fromUtf8(line));
}

int report_idle(void *context)
{
    // Gives the library 1 to stop and 0 to go on; an empty on_idle counts as going on.
    return watch_of(context).on_idle && watch_of(context).on_idle() ? 1 : 0;
}

struct t_binding
{
    QString file;
    std::unique_ptr<QLibrary> library;
    t_execute2 execute2 = nullptr;
    t_execute2_watched execute2_watched = nullptr; // absent from an older library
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
    // Replacing the whole binding drops the library handle and its entries, so
    // load_bootloaders_dll's early return no longer fires and the next load uses the new file.
    binding() = t_binding();
    binding().file = absolute_path;
}

QString file()
{
    const QString &chosen = binding().file;
    return chosen.isEmpty() ? default_file() : chosen;
}

int execute2(const QString &command_template, const QString &programmer_folder, const QString &port,
             const QString &upload_file_name, const QString &content, const QString &programmer_key,
             const t_watch &watch)
{
    // The byte arrays live until the call returns, which keeps every constData pointer valid while
    // the library reads it.
    const QByteArray texts[] = {command_template.toUtf8(), programmer_folder.toUtf8(), port.toUtf8(),
                                upload_file_name.toUtf8(),  content.toUtf8(),           programmer_key.toUtf8()};
    const t_binding &b = binding();
    if (!b.execute2_watched)
        return b.execute2(texts[0].constData(), texts[1].constData(), texts[2].constData(), texts[3].constData(),
                          texts[4].constData(), texts[5].constData());
    const bootloaders_watch c_watch{const_cast<t_watch *>(&watch), &report_command, &report_line, &report_idle};
    return b.execute2_watched(texts[0].constData(), texts[1].constData(), texts[2].constData(),
                              texts[3].constData(), texts[4].constData(), texts[5].constData(), &c_watch);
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
    // execute2_watched may stay null; it is left out of the check below, and execute2 then falls
    // back to the plain entry.
    b.execute2_watched = entry<t_execute2_watched>(*library, "execute2_watched");
    b.get_command = entry<t_text>(*library, "get_command");
    b.get_output = entry<t_text>(*library, "get_output");
    if (!b.execute2 || !b.get_command || !b.get_output) {
        const QString chosen = b.file;
        // When any called entry is missing, the binding is reset to empty, keeping only the chosen
        // path, so b.library stays null and a later call tries to load again.
        b = t_binding();
        b.file = chosen;
        return false;
    }
    b.library = std::move(library);
    return true;
}
