# Compiler settings shared by every target of both configurations.

# A project that adds this one builds the libraries with its own compiler's judgement and
# without sanitizer runtimes its programs would then need.
option(QUILLMARK_WERROR "Treat compiler warnings as errors" ${PROJECT_IS_TOP_LEVEL})

if(MSVC)
  add_compile_options(/W4 /permissive- /utf-8)
  if(QUILLMARK_WERROR)
    add_compile_options(/WX)
  endif()
else()
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
  if(QUILLMARK_WERROR)
    add_compile_options(-Werror)
  endif()
endif()

if(WIN32)
  # Windows 10 API level, wide-character Win32 calls everywhere.
  add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                          _WIN32_WINNT=0x0A00 WINVER=0x0A00)
  if(MINGW)
    # Link the C and C++ runtimes and winpthreads statically so the programs run on a
    # Windows machine without any of the toolchain's DLLs beside them.
    add_link_options(-static -static-libgcc -static-libstdc++)
  endif()
  if(CMAKE_CROSSCOMPILING)
    # ctest runs the Windows executables through the Wine harness; the prefix, the
    # wineserver and the virtual display live in this build directory.
    set(QUILLMARK_WINE_DIR "${PROJECT_BINARY_DIR}/wine" CACHE PATH "Wine harness state of this build")
    set(CMAKE_CROSSCOMPILING_EMULATOR
        "${PROJECT_SOURCE_DIR}/scripts/wine-harness;exec;${QUILLMARK_WINE_DIR}")
  endif()
else()
  option(QUILLMARK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ${PROJECT_IS_TOP_LEVEL})
  if(QUILLMARK_SANITIZE)
    # GCC's undefined-behaviour group leaves out float-to-integer conversions out of range; the
    # image primitives convert floats a lot, so that check is added by name.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                        -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  endif()
endif()
