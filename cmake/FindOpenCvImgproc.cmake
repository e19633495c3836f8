# OpenCV's core and imgproc libraries from the Debian packages, which ship no CMake package of
# their own: the imported target OpenCvImgproc::OpenCvImgproc. Native comparisons only.
find_path(OpenCvImgproc_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_library(OpenCvImgproc_CORE_LIBRARY opencv_core)
find_library(OpenCvImgproc_IMGPROC_LIBRARY opencv_imgproc)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCvImgproc
  REQUIRED_VARS OpenCvImgproc_INCLUDE_DIR OpenCvImgproc_IMGPROC_LIBRARY OpenCvImgproc_CORE_LIBRARY)

if(OpenCvImgproc_FOUND AND NOT TARGET OpenCvImgproc::OpenCvImgproc)
  add_library(OpenCvImgproc::OpenCvImgproc INTERFACE IMPORTED)
  target_include_directories(OpenCvImgproc::OpenCvImgproc SYSTEM INTERFACE "${OpenCvImgproc_INCLUDE_DIR}")
  target_link_libraries(OpenCvImgproc::OpenCvImgproc
    INTERFACE "${OpenCvImgproc_IMGPROC_LIBRARY}" "${OpenCvImgproc_CORE_LIBRARY}")
endif()
