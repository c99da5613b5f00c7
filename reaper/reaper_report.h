#pragma once

// What the reaper tells the process that started it, one line each on the report descriptor
// (file descriptor 3; the program it runs does not get it):
//   "mode pid-namespace" or "mode subreaper"  how the run is contained
//   "error N"                                the program could not be started (errno N)
//   "exit N"                                 the program exited with status N
//   "signal N"                               the program was ended by signal N
// The reaper reports the mode, the process that supervises the program one of the last three at
// the end of every run it saw through; a run whose supervising process was killed reports none.
namespace reaper {

// The process that starts the reaper places the report here (reaper_report_descriptor in
// src/tables/pipe_ends.h): the two must agree.
constexpr int report_descriptor = 3;

// Keeps the report descriptor from the programs the reaper starts.
void keep_report_to_ourselves();

void report(const char *word, long value);
void report_mode(const char *mode);

} // namespace reaper
