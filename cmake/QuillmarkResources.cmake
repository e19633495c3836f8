# The files that ship in the "Resources" folder beside the program: the language folders with
# their string tables, the icon, the pictures and the About page. The program reads the string
# tables and the icon relative to the current directory and the pictures and the page relative
# to its own folder, so both the program and the tests that read them get a copy beside their
# executable.
#
#   quillmark_copy_resources(<target>)
#
# copies them into <target's binary folder>/Resources whenever <target> is built.

set(QUILLMARK_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")

function(quillmark_copy_resources target)
  file(GLOB_RECURSE files RELATIVE "${QUILLMARK_RESOURCES_DIR}" CONFIGURE_DEPENDS
       "${QUILLMARK_RESOURCES_DIR}/*")
  # The build description, the tests and the embedded resources (their scripts and the cursors)
  # stay behind.
  list(FILTER files EXCLUDE REGEX "(^|/)CMakeLists\\.txt$|^tests/|\\.rc$|\\.h$|\\.cur$")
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

# The embedded resources. Quillmark.rc includes each script below; a test embeds the scripts
# it needs on their own. Each list names a script with the files it reads.
set(QUILLMARK_CURSOR_INPUTS "${QUILLMARK_RESOURCES_DIR}/Cursors.rc" "${QUILLMARK_RESOURCES_DIR}/Resource.h")
file(GLOB cursor_files CONFIGURE_DEPENDS "${QUILLMARK_RESOURCES_DIR}/cursors/*.cur")
list(APPEND QUILLMARK_CURSOR_INPUTS ${cursor_files})
# The dialogs, the icon and the string table.
set(QUILLMARK_DIALOG_INPUTS "${QUILLMARK_RESOURCES_DIR}/Dialogs.rc" "${QUILLMARK_RESOURCES_DIR}/Resource.h"
    "${QUILLMARK_RESOURCES_DIR}/AppIcon.ico")
# The embedded copies of the pictures.
set(QUILLMARK_IMAGE_INPUTS "${QUILLMARK_RESOURCES_DIR}/Images.rc" "${QUILLMARK_RESOURCES_DIR}/Resource.h")
file(GLOB picture_files CONFIGURE_DEPENDS "${QUILLMARK_RESOURCES_DIR}/*.png")
list(APPEND QUILLMARK_IMAGE_INPUTS ${picture_files})
# The version block.
set(QUILLMARK_VERSION_INPUTS "${QUILLMARK_RESOURCES_DIR}/Version.rc")
# Everything Quillmark.rc reads.
set(QUILLMARK_PROGRAM_RESOURCE_INPUTS ${QUILLMARK_DIALOG_INPUTS} ${QUILLMARK_IMAGE_INPUTS}
    ${QUILLMARK_CURSOR_INPUTS} ${QUILLMARK_VERSION_INPUTS})

#   quillmark_embed_resources(<target> <script> <inputs...>)
#
# embeds one resource script of resources/ in <target>, rebuilt when any of its inputs change.
function(quillmark_embed_resources target script)
  target_sources(${target} PRIVATE "${QUILLMARK_RESOURCES_DIR}/${script}")
  set_property(SOURCE "${QUILLMARK_RESOURCES_DIR}/${script}" APPEND PROPERTY OBJECT_DEPENDS ${ARGN})
endfunction()

#   quillmark_embed_cursors(<target>)
#
# embeds the cursors in <target>, a test that runs a canvas without the program's resources.
function(quillmark_embed_cursors target)
  quillmark_embed_resources(${target} Cursors.rc ${QUILLMARK_CURSOR_INPUTS})
endfunction()
