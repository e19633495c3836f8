# The image-primitive library and the JPEG decoder for other projects. A project that adds this
# checkout with add_subdirectory, and one that finds an installed copy with
# find_package(Quillmark), both link Quillmark::imaging and Quillmark::jpeg. cmake --install
# puts the headers under include/imaging and include/jpeg (included as "jpeg/JpegDecoder.h"),
# the two static libraries and the package configuration.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(Quillmark::imaging ALIAS imaging)
add_library(Quillmark::jpeg ALIAS jpeg)
# Installed beside the system's libraries, the decoder's archive must not pass for libjpeg.
set_target_properties(imaging PROPERTIES OUTPUT_NAME quillmark_imaging)
set_target_properties(jpeg PROPERTIES OUTPUT_NAME quillmark_jpeg)
# The headers use C++17 (inline variables); the projects that include them must too.
target_compile_features(imaging PUBLIC cxx_std_17)

install(TARGETS imaging jpeg EXPORT QuillmarkTargets ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
foreach(module IN ITEMS imaging jpeg)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/${module}/" DESTINATION "include/${module}"
          FILES_MATCHING PATTERN "*.h" PATTERN "tests" EXCLUDE)
endforeach()

set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Quillmark")
install(EXPORT QuillmarkTargets NAMESPACE Quillmark:: DESTINATION "${package_dir}")
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/QuillmarkConfig.cmake.in"
                              "${PROJECT_BINARY_DIR}/QuillmarkConfig.cmake" INSTALL_DESTINATION "${package_dir}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/QuillmarkConfigVersion.cmake"
                                 VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/QuillmarkConfig.cmake" "${PROJECT_BINARY_DIR}/QuillmarkConfigVersion.cmake"
        DESTINATION "${package_dir}")
