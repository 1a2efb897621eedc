# The Windows build (cmake --preset windows, with cmake/mingw-w64-x86_64.cmake).
#
# Eigen is header-only: the cross build reaches the host's copy as every cross build does
# (cmake/host_eigen.cmake).
# The tests run the .exe files under wine, in a wine prefix inside the build folder.

include(${CMAKE_CURRENT_LIST_DIR}/host_eigen.cmake)

# The programs' manifests, version information and icon are resources
# (cmake/windows_resources.cmake), compiled by MinGW-w64's windres.
enable_language(RC)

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
