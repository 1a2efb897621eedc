# The Windows build (cmake --preset windows, with cmake/mingw-w64-x86_64.cmake).
#
# Eigen is header-only: the cross build reaches the host's copy through a folder of the build
# that holds a link to /usr/include/eigen3/Eigen alone, never through /usr/include, whose other
# headers are the host's C library.
# The tests run the .exe files under wine, in a wine prefix inside the build folder.

set(LAB_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${LAB_HOST_HEADERS})
foreach(link IN ITEMS "Eigen=/usr/include/eigen3/Eigen")
  string(REPLACE "=" ";" link ${link})
  list(GET link 0 name)
  list(GET link 1 target)
  if(EXISTS ${target} AND NOT EXISTS ${LAB_HOST_HEADERS}/${name})
    file(CREATE_LINK ${target} ${LAB_HOST_HEADERS}/${name} SYMBOLIC)
  endif()
endforeach()
if(EXISTS ${LAB_HOST_HEADERS}/Eigen/Dense AND NOT TARGET Eigen3::Eigen)
  add_library(Eigen3::Eigen INTERFACE IMPORTED)
  target_include_directories(Eigen3::Eigen SYSTEM INTERFACE ${LAB_HOST_HEADERS})
  set(Eigen3_FOUND TRUE)
endif()

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(LAB_WINE NAMES wine64 wine PATHS /usr/lib/wine)
  if(LAB_WINE)
    set(LAB_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        env WINEPREFIX=${LAB_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
        ${LAB_WINE})
  else()
    message(WARNING "wine64 is not installed: the Windows tests are not run")
  endif()
endif()
