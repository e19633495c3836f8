# Run by ctest with cmake -P: a project that adds this checkout with add_subdirectory and
# builds for Windows with clang for mingw-w64 is configured, and the image library's AVX2
# sources are compiled, where GCC for Windows needs an option of the GNU assembler that clang
# rejects. SOURCE is the checkout, BINARY a folder of the test's own.
file(REMOVE_RECURSE "${BINARY}")
file(WRITE "${BINARY}/consumer/CMakeLists.txt"
     "cmake_minimum_required(VERSION 3.25)\nproject(Consumer CXX)\nadd_subdirectory(\"${SOURCE}\" quillmark)\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${BINARY}/consumer" -B "${BINARY}/build" -G Ninja
                        "-DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/toolchains/clang-mingw-w64-x86_64.cmake"
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the project that adds the library does not configure with clang for mingw")
endif()
set(objects)
foreach(source IN ITEMS ColorConversionAvx2 InverseDctAvx2 ResizeInteriorLinearU8Avx2)
  list(APPEND objects "quillmark/imaging/CMakeFiles/imaging.dir/${source}.cpp.obj")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}/build" --target ${objects} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the image library's AVX2 sources do not compile with clang for mingw")
endif()
