# Sanitizer and fuzzing builds. They instrument every target of ours (the system libraries
# stay as Debian ships them).
if(SHOPGAME_SANITIZE)
  add_compile_options(-fsanitize=${SHOPGAME_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SHOPGAME_SANITIZE})
  if(SHOPGAME_SANITIZE MATCHES "undefined")
    # An undefined-behaviour report stops the program, like halt_on_error=1, wherever it runs
    # (tests, fuzzers, or the game started by hand).
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

if(SHOPGAME_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SHOPGAME_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
  endif()
  # Coverage feedback from all of our code; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  # clang 14 cannot assemble coroutines that carry both coverage tables and the function-type
  # check ("Cannot represent a difference across sections"); that one check is left out here.
  if(SHOPGAME_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()
