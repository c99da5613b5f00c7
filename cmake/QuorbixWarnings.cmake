# Warnings for our own targets; third-party headers come in as system includes.
function(quorbix_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endfunction()
