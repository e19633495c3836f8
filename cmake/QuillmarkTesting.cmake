# Test registration for both configurations.
#
#   quillmark_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [DISPLAY]
#                      [SERIAL] [PROGRAM] [TIMEOUT <seconds>] [GMOCK] [EACH])
#
# Builds a GoogleTest executable and registers its tests with ctest: natively each test on its
# own; in the Windows configuration, where they run under Wine through the harness
# (scripts/wine-harness), the program as one test "<prefix><name>" that runs all of its tests
# in one process, within QUILLMARK_TEST_PROGRAM_TIMEOUT. EACH keeps a Wine process per test
# there, for tests that need a process as fresh as the program's own start (the camera list is
# one per process, listed when first asked), as does PROGRAM; QUILLMARK_WINE_TEST_EACH=ON
# gives every program a process per test. DISPLAY gives them the harness's virtual display,
# without it they run with no display at all. SERIAL runs each test (or program) alone, for
# tests that change settings every process of the prefix reads.
# PROGRAM marks tests that start Quillmark.exe and drive it on the display (label
# wine-program): scripts/test runs them in a harness state of their own (prefix, display,
# wineserver), beside the other tests, since they mostly wait on the program at a person's
# pace; it runs the display tests likewise, on displays of their own. Every test has a
# timeout: a Wine process that calls an unimplemented function can otherwise wait forever.
#
#   quillmark_test_code(<target>)
#
# gives a library of test code that several test programs share (models, drivers, stand-ins,
# embedded pictures) the test programs' compiler settings; call it after the library's
# target_link_libraries, which tell whether it is test code of the Windows code.
#
# Test code is optimised less than the code it tests: at -O1 its checks and models compile in
# about two thirds of the time under the sanitizers (the test programs are nine tenths of the
# native build), and still run at a fair speed; the libraries under test keep the build's own
# optimisation. GoogleTest itself, where it is built here, is test code too. With debug
# information the test code keeps only the line tables (-g1): a sanitizer's report and a
# backtrace still name file and line, and a test source compiles in about 85% of the time
# natively and 70% for Windows, where its object shrinks to a quarter.
#
# Test code reads GoogleTest's header precompiled (QUILLMARK_PRECOMPILE_HEADERS), and test code
# of the Windows code the Windows headers too: otherwise a test source spends about 2 s parsing
# the one and 3 s the others, often more than its own code takes. Each set is precompiled once,
# with the test code's settings: the Windows code's by the test entry point, the portable code's
# by the first portable test program; the other test programs read that copy.

include(GoogleTest)

if(NOT MSVC)
  set(QUILLMARK_TEST_COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>"
                                     "$<$<CONFIG:RelWithDebInfo>:-g1>")
endif()
if(MINGW AND QUILLMARK_PRECOMPILE_HEADERS)
  # GoogleTest's precompiled header brings the C++ library's with it, and from a precompiled
  # header mingw-w64's g++ 12 reports reads and writes out of bounds in std::wstring's inline
  # copies that it keeps quiet about when the same source reads the headers as text, as code of
  # the system's headers (the program's own code keeps the C++ library's headers out of its
  # precompiled ones for this reason). The test code of the Windows configuration goes without
  # these three warnings; the native configuration still checks the portable tests for them.
  list(APPEND QUILLMARK_TEST_COMPILE_OPTIONS -Wno-array-bounds -Wno-stringop-overflow
                                             -Wno-stringop-overread)
endif()

if(WIN32)
  if(NOT TARGET GTest::gtest)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    foreach(library gtest gmock)
      target_compile_options(${library} PRIVATE ${QUILLMARK_TEST_COMPILE_OPTIONS})
    endforeach()
  endif()
  set(QUILLMARK_TEST_PREFIX "wine.")
  set(QUILLMARK_TEST_LABEL wine)
else()
  find_package(GTest REQUIRED)
  set(QUILLMARK_TEST_PREFIX "native.")
  set(QUILLMARK_TEST_LABEL native)
endif()

# A timeout ends a test that hangs; on a busy machine a test under Wine that checks every
# language's dialogs in a child process was seen to take two minutes.
set(QUILLMARK_TEST_TIMEOUT 600 CACHE STRING "Default timeout of one test, in seconds")
set(QUILLMARK_TEST_PROGRAM_TIMEOUT 1800 CACHE STRING
    "Timeout of a Windows test program that runs all its tests in one process, in seconds")
option(QUILLMARK_WINE_TEST_EACH "Run every Windows test in a Wine process of its own" OFF)

# Sets <variable> to whether <target> has precompiled headers, of its own or another's.
function(quillmark_reads_precompiled_headers variable target)
  get_target_property(own_headers ${target} PRECOMPILE_HEADERS)
  get_target_property(shared_headers ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(own_headers OR shared_headers)
    set(${variable} TRUE PARENT_SCOPE)
  else()
    set(${variable} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Gives <target>, test code, the precompiled headers of the Windows code's tests when one of
# <libraries> precompiles the Windows headers, or reads them precompiled (it is Windows code
# then, and so is what tests it), else those of the portable code's tests. A target whose
# precompiled headers are chosen already keeps them.
function(quillmark_test_precompiled_headers target)
  quillmark_reads_precompiled_headers(chosen ${target})
  if(NOT QUILLMARK_PRECOMPILE_HEADERS OR chosen)
    return()
  endif()
  foreach(library IN LISTS ARGN)
    if(TARGET ${library})
      quillmark_reads_precompiled_headers(windows_code ${library})
      if(windows_code)
        target_precompile_headers(${target} REUSE_FROM quillmark_test_main)
        return()
      endif()
    endif()
  endforeach()
  get_property(portable_headers GLOBAL PROPERTY QUILLMARK_PORTABLE_TEST_HEADERS)
  if(portable_headers)
    target_precompile_headers(${target} REUSE_FROM ${portable_headers})
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    set_property(GLOBAL PROPERTY QUILLMARK_PORTABLE_TEST_HEADERS ${target})
  endif()
endfunction()

function(quillmark_test_code target)
  target_compile_options(${target} PRIVATE ${QUILLMARK_TEST_COMPILE_OPTIONS})
  # The precompiled headers hold GoogleTest's: test code that does not use GoogleTest (models,
  # stand-ins) cannot read them.
  get_target_property(libraries ${target} LINK_LIBRARIES)
  if(libraries AND ("GTest::gtest" IN_LIST libraries OR "quillmark_testing" IN_LIST libraries))
    quillmark_test_precompiled_headers(${target} ${libraries})
  endif()
endfunction()

function(quillmark_add_test name)
  cmake_parse_arguments(ARG "DISPLAY;SERIAL;PROGRAM;GMOCK;EACH" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${QUILLMARK_TEST_TIMEOUT})
  endif()

  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  quillmark_test_code(${name})
  if(ARG_GMOCK)
    target_link_libraries(${name} PRIVATE GTest::gmock)
  endif()
  if(WIN32)
    target_link_libraries(${name} PRIVATE quillmark_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  endif()
  quillmark_test_precompiled_headers(${name} ${ARG_LIBRARIES})

  # One value per property: gtest_discover_tests flattens lists into its argument pairs.
  set(properties TIMEOUT ${ARG_TIMEOUT} LABELS ${QUILLMARK_TEST_LABEL})
  if(WIN32 AND (ARG_DISPLAY OR ARG_PROGRAM))
    # Windows on one virtual display steal focus and cover each other, so display tests run
    # one at a time; the label reads wine-display-<program> or wine-program, which -L wine
    # still selects. The program's name in it lets scripts/test share the display programs out
    # among displays of their own, each program's tests on one.
    set(label wine-display-${name})
    if(ARG_PROGRAM)
      set(label wine-program)
    endif()
    set(properties TIMEOUT ${ARG_TIMEOUT} LABELS ${label}
                   ENVIRONMENT QUILLMARK_WINE_DISPLAY=1 RESOURCE_LOCK wine-display)
  endif()
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()

  # Under Wine a process costs about two processor seconds before its first test, more than
  # most tests take. In the one process a failing test still names itself in the output, and
  # GTEST_FILTER in the environment picks tests out of the program.
  if(WIN32 AND NOT ARG_PROGRAM AND NOT ARG_EACH AND NOT QUILLMARK_WINE_TEST_EACH)
    add_test(NAME "${QUILLMARK_TEST_PREFIX}${name}" COMMAND ${name} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties("${QUILLMARK_TEST_PREFIX}${name}" PROPERTIES ${properties}
                         TIMEOUT ${QUILLMARK_TEST_PROGRAM_TIMEOUT})
    return()
  endif()

  # Tests are listed when ctest starts, not at build time: listing a Windows test runs
  # it under Wine, which needs the harness's prefix and wineserver.
  gtest_discover_tests(${name}
    TEST_PREFIX "${QUILLMARK_TEST_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${properties})
endfunction()
