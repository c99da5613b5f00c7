#pragma once

#include <QString>

class TPipedProcess;

// Where a programmer tool is run from: its fixed executable name is looked up in the
// programmer's own folder (under the tools folder) first, then on PATH, where Debian installs
// avrdude, bossac, dfu-util and mspdebug.

// The absolute path of the executable file; empty when neither place has it.
QString locate_tool(const QString &executable, const QString &programmer_folder);

// The refusal when locate_tool found nothing.
QString tool_not_found_text(const QString &executable, const QString &programmer_folder);

// The catalogue's avrdude templates name the configuration in the programmer's folder
// ("-C$(PROGRAMMER_PATH)/avrdude.conf"), beside an avrdude of that folder. The system's avrdude
// keeps its own elsewhere (/etc/avrdude.conf on Debian), so before the system's avrdude runs,
// a programmer's folder that has no avrdude.conf gets a link to the system's configuration,
// which follows every update of the system's avrdude. An avrdude of the folder itself, a
// configuration the folder has and any other tool are left alone; where no configuration or
// link can be had, avrdude names the file it misses.
void link_system_tool_configuration(const QString &program, const QString &programmer_folder);

// A file the template names without a folder is one of the programmer's folder (the allow-list
// takes a configuration there), so the tool starts in that folder, made first when missing. A
// folder that cannot be made is the working folder all the same: the start then fails
// ("Execute Error: ") and the tool never runs in another folder. An empty folder (none given,
// so nothing of a folder is allowed) leaves the IDE's own.
void set_programmer_working_folder(TPipedProcess &process, const QString &programmer_folder);
