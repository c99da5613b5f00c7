#pragma once

// Start-up on an application object already made: the title and the settings object, the
// first-start step (on failure only the error window, and 1), then the main window and the
// message loop until the program ends; the windows and the client are freed before it
// returns the loop's result. Can run again in the same process.
int run_ide();
