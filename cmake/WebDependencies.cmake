# The web build (emcmake): the same target names the native build gets from Debian's packages,
# made from what scripts/web-deps.sh built into SHOPGAME_WEB_PREFIX (SDL2, SDL2_ttf, freetype,
# SDL2_mixer, the SQLite amalgamation), the header-only Debian -dev packages, and Recast/Detour
# compiled from source.
# The page is downloaded over a phone's link: everything of ours is optimised for size.
foreach(_lang C CXX)
  set(CMAKE_${_lang}_FLAGS_RELEASE "-Oz -DNDEBUG")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Oz")

set(SHOPGAME_WEB_PREFIX "$ENV{HOME}/.cache/shopgame-web/prefix" CACHE PATH
    "Where scripts/web-deps.sh installed the web build's libraries")
set(_web ${SHOPGAME_WEB_PREFIX})
if(NOT EXISTS ${_web}/lib/libSDL2.a)
  message(FATAL_ERROR "No web libraries in ${_web}: run scripts/web-deps.sh")
endif()

# Header-only libraries from Debian, seen through a folder of their own: /usr/include itself
# would bring the host's C library headers in.
set(_hdrs ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_hdrs})
foreach(dir glm nlohmann spdlog fmt stb tiny_gltf.h)
  if(NOT EXISTS ${_hdrs}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${_hdrs}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(Threads::Threads INTERFACE IMPORTED)
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${_hdrs})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${_hdrs})
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${_hdrs})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog SYSTEM INTERFACE ${_hdrs})
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL
  SPDLOG_NO_THREAD_ID)
target_link_libraries(spdlog::spdlog INTERFACE fmt::fmt)

# The standard-name shims (<coroutine>) and the GL header, ahead of everything else.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web/include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

enable_language(C)
# SQLite: one connection per file at a time on one thread, no extensions to load.
add_library(web_sqlite3 STATIC ${_web}/src/sqlite3.c)
target_include_directories(web_sqlite3 SYSTEM PUBLIC ${_web}/include)
target_compile_definitions(web_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_WAL_SYNCHRONOUS=1)
target_compile_options(web_sqlite3 PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS web_sqlite3)

add_library(SDL2::SDL2 INTERFACE IMPORTED)
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE ${_web}/include/SDL2 ${_web}/include)
target_link_libraries(SDL2::SDL2 INTERFACE ${_web}/lib/libSDL2.a)
add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED)
target_link_libraries(SDL2_ttf::SDL2_ttf INTERFACE ${_web}/lib/libSDL2_ttf.a
  ${_web}/lib/libfreetype.a SDL2::SDL2)
add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
target_link_libraries(SDL2_mixer::SDL2_mixer INTERFACE ${_web}/lib/libSDL2_mixer.a SDL2::SDL2)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)

# Recast/Detour at the commit Debian's package is built from. Without network access point
# FETCHCONTENT_SOURCE_DIR_RECASTNAVIGATION at a copy of those sources (scripts/web.sh does).
include(FetchContent)
FetchContent_Declare(recastnavigation
  GIT_REPOSITORY https://github.com/recastnavigation/recastnavigation.git
  GIT_TAG e75adf86f91eb3082220085e42dda62679f9a3ea)
FetchContent_GetProperties(recastnavigation)
if(NOT recastnavigation_POPULATED)
  FetchContent_Populate(recastnavigation)
endif()
set(_rc ${recastnavigation_SOURCE_DIR})
set(_rc_sources)
set(_rc_includes)
foreach(part Recast Detour DetourCrowd DetourTileCache)
  file(GLOB _src ${_rc}/${part}/Source/*.cpp)
  list(APPEND _rc_sources ${_src})
  list(APPEND _rc_includes ${_rc}/${part}/Include)
endforeach()
add_library(recastnavigation STATIC ${_rc_sources})
target_include_directories(recastnavigation SYSTEM PUBLIC ${_rc_includes})
target_compile_options(recastnavigation PRIVATE -w)

if(SHOPGAME_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endif()

# Scene files and the JSON reader report errors as exceptions: keep them catchable.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
