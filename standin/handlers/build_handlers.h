#pragma once

#include "standin/build/build_sandbox.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "standin/operation_dispatch.h"
#include "standin/common/session_directory.h"

namespace standin {

inline constexpr int default_tool_time_limit_ms = 60000;

// Sets the handlers of exec_compile_file, exec_preprocess_file (the preprocessed text comes back
// in a_text), exec_syntax_check_file, exec_link_target and the build operations that the client
// does not use (exec_build_target, exec_build_project: a clean build of each target;
// exec_clean_project: removes the project's build products).
//
// Each finds the member of the compile base data's session and the member's project by the
// project header's key (t_session_directory::project_folder), the toolchain from the target's
// board and compiler keys, and the build options in the project header and the target; it runs
// the build runner in the project folder, with objects and outputs under ".build/<board>_<compiler>"
// there. The target comes back with one execution record per tool run (a refusal, an unknown
// session or project, a missing compiler and a time-out are records too) and, after a link,
// the output contents per memory type; is_built_ok is left as the client sent it. The result is
// the step's success. Builds of one project run one at a time, every tool in the sandbox
// given (see t_build_sandbox); cleaning never follows a symbolic link out of the project.
//
// The catalogue and the directory must outlive the dispatcher.
void install_build_handlers(t_operation_dispatcher &dispatcher, const t_fixture_catalogue &catalogue,
                            const t_session_directory &directory, const t_build_sandbox &sandbox,
                            int tool_time_limit_ms = default_tool_time_limit_ms);

} // namespace standin
