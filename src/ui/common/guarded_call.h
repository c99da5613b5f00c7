#pragma once

#include <functional>

// Runs a handler that a widget's signal reached. An exception it throws is shown in the
// exception window (ui_services().show_exception) instead of crossing Qt's event loop.
void run_guarded(const std::function<void()> &handler);
