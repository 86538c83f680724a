# Helpers that turn the folder layout into targets: one library per subsystem folder, one test
# program per test folder. Sources are globbed, so adding a file needs no edit here; a subsystem's
# subfolders (extract/pdf) belong to its library.

# kw_library(<name> <folder under src/> DEPS <targets>...)
function(kw_library name dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC kw_options ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE kw_options ${A_DEPS})
  endif()
endfunction()

# kw_resources(<target> <name> <description>): the application manifest (common controls 6,
# per-monitor DPI awareness, asInvoker, the supported systems), the icon and the version information
# of an executable, made from the templates in src/app/resources/ with the project's version.
function(kw_resources target name description)
  set(KW_RES_NAME ${name})
  set(KW_RES_FILE ${name}.exe)
  set(KW_RES_DESCRIPTION ${description})
  set(v ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
  list(APPEND v 0 0 0 0)
  list(SUBLIST v 0 4 v)
  list(TRANSFORM v REPLACE "^$" "0")
  list(JOIN v "." KW_RES_VERSION4)
  list(JOIN v "," KW_RES_VERSION_COMMAS)
  set(res ${PROJECT_SOURCE_DIR}/src/app/resources)
  set(out ${CMAKE_BINARY_DIR}/generated/resources)
  set(KW_RES_ICON ${res}/kwensa.ico)
  set(KW_RES_MANIFEST ${out}/${name}.manifest)
  configure_file(${res}/Program.manifest.in ${KW_RES_MANIFEST} @ONLY)
  configure_file(${res}/Program.rc.in ${out}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${out}/${name}.rc)
  # windres reads the manifest and the icon itself; the build must know to compile again.
  set_source_files_properties(${out}/${name}.rc PROPERTIES OBJECT_DEPENDS "${KW_RES_MANIFEST};${KW_RES_ICON}")
endfunction()

# kw_program(<name> CONSOLE|GUI <main source> DESCRIPTION <text> DEPS <targets>...)
function(kw_program name kind main)
  cmake_parse_arguments(A "" "DESCRIPTION" "DEPS" ${ARGN})
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${main})
    return()
  endif()
  if(kind STREQUAL "GUI")
    add_executable(${name} WIN32 ${main})
  else()
    add_executable(${name} ${main})
  endif()
  # wmain / wWinMain: the command line arrives as UTF-16, untouched by the ANSI code page.
  target_link_options(${name} PRIVATE -municode)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  kw_resources(${name} ${name} "${A_DESCRIPTION}")
endfunction()

# kw_test_dir(<folder under tests/> DEPS <targets>...): one GoogleTest program per folder,
# labelled "native" or "wine" so that ctest -L can pick either set.
function(kw_test_dir dir)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(WIN32)
    set(label wine)
  else()
    set(label native)
  endif()
  string(REPLACE "/" "_" tname ${dir})
  set(exe kw_${tname}_tests)
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gtest)
  target_compile_definitions(${exe} PRIVATE KW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                            KW_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Every test file starts with the same heavy framework header; parsing it once per program
  # instead of once per file is a large share of the test command's build time.
  target_precompile_headers(${exe} PRIVATE <gtest/gtest.h> <string> <vector> <filesystem>)
  # Test files need no optimisation of their own: the code under test keeps its flags and its
  # sanitizers, while optimising the test framework's macros was half of each configuration's
  # build time. Header-only code instantiated here is still instrumented, only not optimised.
  target_compile_options(${exe} PRIVATE -O0)
  add_test(NAME ${label}.${tname} COMMAND ${exe} --gtest_brief=1)
  set_tests_properties(${label}.${tname} PROPERTIES LABELS ${label} TIMEOUT 900)
endfunction()
