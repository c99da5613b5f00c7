#pragma once

#include <QString>

// Writes the stand-in's catalogue, grown to the number of boards given (with devices, field
// values and programmers, and their command templates, in proportion), into a catalogue cache
// folder as the client keeps it.
void write_generated_catalogue(const QString &folder, int boards);
