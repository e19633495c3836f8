# Precompiled headers of the Windows configuration.
#
#   quillmark_precompile_headers(<target> [<header>...])
#
# precompiles the Windows headers that nearly every Windows source reads, and the <header>s
# given (those of the module's own platform area), once for <target>'s sources. mingw-w64's
# <windows.h> alone is 80 000 lines; with Direct2D, DirectWrite and the imaging component a
# typical source spends much of its compile time parsing headers it shares with every other.
#
#   quillmark_share_precompiled_headers(<target> FROM <other>)
#
# lets <target> use the precompiled header of <other> instead of building one of its own, for
# targets of a few sources with the same compiler settings.
#
# Only the platform's C and COM headers are precompiled: never the project's own, so that a
# change to one of those rebuilds what includes it and nothing else, and never the C++
# library's, since mingw-w64's g++ 12 reports writes out of bounds in std::string and
# std::wstring's inline copies (-Warray-bounds, -Wstringop-overflow) when they come from a
# precompiled header, and not when the same source reads them as text. Every source still
# includes what it uses, as a compiler without these headers (MSVC, the native configuration)
# needs it to; QUILLMARK_PRECOMPILE_HEADERS=OFF builds without them, which shows a missing one.
# The test code's precompiled headers (GoogleTest's, in both configurations) are chosen in
# QuillmarkTesting.cmake.

option(QUILLMARK_PRECOMPILE_HEADERS
       "Precompile the Windows headers of the Windows code, and GoogleTest's of the tests" ON)

set(QUILLMARK_PRECOMPILED_WINDOWS_HEADERS <windows.h> <d2d1.h> <dwrite.h> <wincodec.h>)

function(quillmark_precompile_headers target)
  if(WIN32 AND QUILLMARK_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${QUILLMARK_PRECOMPILED_WINDOWS_HEADERS} ${ARGN})
  endif()
endfunction()

function(quillmark_share_precompiled_headers target)
  cmake_parse_arguments(ARG "" "FROM" "" ${ARGN})
  if(WIN32 AND QUILLMARK_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${ARG_FROM})
  endif()
endfunction()
