#pragma once

#include <QString>

// Where a programmer tool is run from: its fixed executable name is looked up in the
// programmer's own folder (under the tools folder) first, then on PATH, where Debian installs
// avrdude, bossac, dfu-util and mspdebug.

// The absolute path of the executable file; empty when neither place has it.
QString locate_tool(const QString &executable, const QString &programmer_folder);

// The refusal when locate_tool found nothing.
QString tool_not_found_text(const QString &executable, const QString &programmer_folder);
