# The files that ship in the "Resources" folder beside the program: the language folders with
# their string tables, the icon and, later, the images. The program reads the string tables and
# the icon relative to the current directory and the images relative to its own folder, so
# both the program and the tests that read them get a copy beside their executable.
#
#   quillmark_copy_resources(<target>)
#
# copies them into <target's binary folder>/Resources whenever <target> is built.

set(QUILLMARK_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")

function(quillmark_copy_resources target)
  file(GLOB_RECURSE files RELATIVE "${QUILLMARK_RESOURCES_DIR}" CONFIGURE_DEPENDS
       "${QUILLMARK_RESOURCES_DIR}/*")
  # The build description and the embedded resources (their scripts and the cursors) stay behind.
  list(FILTER files EXCLUDE REGEX "(^|/)CMakeLists\\.txt$|\\.rc$|\\.h$|\\.cur$")
  set(outputs "")
  foreach(file IN LISTS files)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/Resources/${file}")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${QUILLMARK_RESOURCES_DIR}/${file}" "${output}"
      DEPENDS "${QUILLMARK_RESOURCES_DIR}/${file}"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${target}_resources DEPENDS ${outputs})
  add_dependencies(${target} ${target}_resources)
endfunction()

# The canvas's cursors, embedded in Quillmark.exe through Quillmark.rc.
file(GLOB QUILLMARK_CURSOR_FILES CONFIGURE_DEPENDS "${QUILLMARK_RESOURCES_DIR}/cursors/*.cur")
set(QUILLMARK_CURSOR_INPUTS "${QUILLMARK_RESOURCES_DIR}/Cursors.rc" "${QUILLMARK_RESOURCES_DIR}/Resource.h"
    ${QUILLMARK_CURSOR_FILES})

#   quillmark_embed_cursors(<target>)
#
# embeds the cursors in <target>, a test that runs a canvas without the program's resources.
function(quillmark_embed_cursors target)
  target_sources(${target} PRIVATE "${QUILLMARK_RESOURCES_DIR}/Cursors.rc")
  set_property(SOURCE "${QUILLMARK_RESOURCES_DIR}/Cursors.rc" APPEND PROPERTY OBJECT_DEPENDS
               ${QUILLMARK_CURSOR_INPUTS})
endfunction()
