#pragma once

#include <QString>

#include <functional>

// Where an item of the object model sends its log lines. Every item keeps the one it was
// created with; the client root gets the main window's, which writes to the log window.
using t_log_callback = std::function<void(const QString &)>;
