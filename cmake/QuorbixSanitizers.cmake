if(QUORBIX_SANITIZE)
  set(_quorbix_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_quorbix_san})
  add_link_options(${_quorbix_san})
endif()

if(QUORBIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORBIX_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  # Coverage for the fuzzers in every library; only the fuzz targets link the driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
