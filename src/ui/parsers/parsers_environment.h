#pragma once

// What the syntax check takes from the rest of the program: the error type it raises and the
// folder it reads the grammar tables from.
#include "tables/quorbix_error.h"

#include <QString>

// The application data folder, with its trailing delimiter.
QString grammar_tables_folder();
