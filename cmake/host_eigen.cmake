# Eigen, which labgen's key needs, is header-only and the same for every target: a cross build
# (Windows, aarch64) reaches the host's copy through a folder of the build that holds a link to
# /usr/include/eigen3/Eigen alone, never through /usr/include, whose other headers are the
# host's C library.
set(LAB_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${LAB_HOST_HEADERS})
if(EXISTS /usr/include/eigen3/Eigen AND NOT EXISTS ${LAB_HOST_HEADERS}/Eigen)
  file(CREATE_LINK /usr/include/eigen3/Eigen ${LAB_HOST_HEADERS}/Eigen SYMBOLIC)
endif()
if(EXISTS ${LAB_HOST_HEADERS}/Eigen/Dense AND NOT TARGET Eigen3::Eigen)
  add_library(Eigen3::Eigen INTERFACE IMPORTED)
  target_include_directories(Eigen3::Eigen SYSTEM INTERFACE ${LAB_HOST_HEADERS})
endif()
if(TARGET Eigen3::Eigen)
  set(Eigen3_FOUND TRUE)
endif()
