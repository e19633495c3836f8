# Builds the two outside projects and decodes PICTURE with each: one adds the checkout
# CHECKOUT with add_subdirectory, the other finds the libraries of the build tree BUILD_TREE
# installed under WORK/prefix. LINK_FLAGS are what programs linking that build's libraries
# need (the sanitizer runtimes of a sanitized build).
#   cmake -DCHECKOUT=... -DBUILD_TREE=... -DWORK=... -DPICTURE=... -DCXX=... -DC=...
#         [-DLINK_FLAGS=...] -P BuildConsumers.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\n${output}")
  endif()
  message(STATUS "${output}")
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(compilers "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_C_COMPILER=${C}")

run("${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/subdirectory" -B "${WORK}/subdirectory" -G Ninja ${compilers}
    "-DQUILLMARK_CHECKOUT=${CHECKOUT}")
run("${CMAKE_COMMAND}" --build "${WORK}/subdirectory" --parallel 4)
run("${WORK}/subdirectory/decode_picture" "${PICTURE}")

run("${CMAKE_COMMAND}" --install "${BUILD_TREE}" --prefix "${WORK}/prefix")
run("${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/package" -B "${WORK}/package" -G Ninja ${compilers}
    "-DCMAKE_PREFIX_PATH=${WORK}/prefix" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run("${CMAKE_COMMAND}" --build "${WORK}/package")
run("${WORK}/package/decode_picture" "${PICTURE}")
