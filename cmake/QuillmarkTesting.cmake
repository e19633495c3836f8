# Test registration for both configurations.
#
#   quillmark_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [DISPLAY]
#                      [SERIAL] [TIMEOUT <seconds>] [GMOCK] [WHOLE <seconds>])
#
# Builds a GoogleTest executable and registers each of its tests with ctest. In the Windows
# configuration the tests run under Wine through the harness (scripts/wine-harness); DISPLAY
# gives them the harness's virtual display, without it they run with no display at all. SERIAL
# runs each test alone, for tests that change settings every process of the prefix reads. WHOLE
# also registers the program itself, every test in one process within the seconds given, as
# "<prefix><name>": what one test leaves behind in the process then meets the next.
# Every test has a timeout: a Wine process that calls an unimplemented function can
# otherwise wait forever.

include(GoogleTest)

if(WIN32)
  if(NOT TARGET GTest::gtest)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  endif()
  set(QUILLMARK_TEST_PREFIX "wine.")
  set(QUILLMARK_TEST_LABEL wine)
else()
  find_package(GTest REQUIRED)
  set(QUILLMARK_TEST_PREFIX "native.")
  set(QUILLMARK_TEST_LABEL native)
endif()

set(QUILLMARK_TEST_TIMEOUT 120 CACHE STRING "Default timeout of one test, in seconds")

function(quillmark_add_test name)
  cmake_parse_arguments(ARG "DISPLAY;SERIAL;GMOCK" "TIMEOUT;WHOLE" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${QUILLMARK_TEST_TIMEOUT})
  endif()

  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  if(ARG_GMOCK)
    target_link_libraries(${name} PRIVATE GTest::gmock)
  endif()
  if(WIN32)
    target_link_libraries(${name} PRIVATE quillmark_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  endif()

  # One value per property: gtest_discover_tests flattens lists into its argument pairs.
  set(properties TIMEOUT ${ARG_TIMEOUT} LABELS ${QUILLMARK_TEST_LABEL})
  if(WIN32 AND ARG_DISPLAY)
    # Windows on one virtual display steal focus and cover each other, so display tests run
    # one at a time; the label reads wine-display, which -L wine still selects.
    set(properties TIMEOUT ${ARG_TIMEOUT} LABELS wine-display
                   ENVIRONMENT QUILLMARK_WINE_DISPLAY=1 RESOURCE_LOCK wine-display)
  endif()
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()

  # Tests are listed when ctest starts, not at build time: listing a Windows test runs
  # it under Wine, which needs the harness's prefix and wineserver.
  gtest_discover_tests(${name}
    TEST_PREFIX "${QUILLMARK_TEST_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${properties})

  if(ARG_WHOLE)
    add_test(NAME "${QUILLMARK_TEST_PREFIX}${name}" COMMAND ${name} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties("${QUILLMARK_TEST_PREFIX}${name}" PROPERTIES ${properties} TIMEOUT ${ARG_WHOLE})
  endif()
endfunction()
