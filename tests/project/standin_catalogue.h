#pragma once

#include <QString>

#include <memory>

class t_installed_data;

// The stand-in server's catalogue as a client keeps it: pulled over loopback into a cache
// folder once per test program, then loaded into a container of its own by every test that
// asks, so a test may change its items.
QString standin_catalogue_folder();

// A fresh container loaded from that folder; none (with a test failure) when it does not load.
std::unique_ptr<t_installed_data> load_standin_catalogue();
