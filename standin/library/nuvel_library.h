#pragma once

#include <cstdint>

// The in-process build server: the IDE loads this library and starts the stand-in server on
// threads of the library's own, at the address and port it is given. C linkage, so the IDE
// can look the entry points up by name.
extern "C" {

// 0 when the server listens; otherwise text() says why.
int start(const char *implementation_name, const char *address, int port, int reserved);
// The library's message after a failed start (UTF-8, valid until the next call).
const char *text();
bool is_running();
// Marks the server as ending: from now on it refuses new logins.
void set_terminated_flag();
void stop();

// Looked up by the IDE but never called.
const char *hugged_list();
int version_major();
int version_minor();
int create_stress_accounts(int count);
int get_data_counter();
void set_data_counter(int counter);
}
