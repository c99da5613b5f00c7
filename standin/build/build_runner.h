#pragma once

#include "build_request.h"

// Runs the compiler, linker and post-link tools of a request's toolchain for real, each as a
// child process with an argument list in the request's work folder, and reports every run as
// a t_tool_run. Nothing here throws: every failure is a result with ok false and a message.
//
// - compile_file: the file's compile action (by extension) with the file type's options, the
//   defines (-D) and include folders (-I); the object goes to the build folder. A file that no
//   compile action takes (a header, a BASIC module) compiles to nothing and succeeds.
// - preprocess_file: the same with -E; the preprocessed text is the result's text and its output.
// - syntax_check_file: the same with -fsyntax-only.
// - link_target: compiles what has no object yet or an object older than its source, links every
//   object with the link options and folders (-L), runs the post-link steps and reads the
//   toolchain's output files per memory type; an Intel hex output without data (an empty
//   EEPROM) is left out.
// A run that outlasts the request's time limit is killed and reported; a missing program is
// reported as "compiler <name> is not installed on the server".
t_build_result compile_file(const t_build_request &request);
t_build_result preprocess_file(const t_build_request &request);
t_build_result syntax_check_file(const t_build_request &request);
t_build_result link_target(const t_build_request &request);
