# Installation of the four programs and their manual pages, and the Debian package.
#   cmake --install BUILD [--prefix /usr/local]
#   cd BUILD && cpack -G DEB
include(GNUInstallDirs)

foreach(program IN ITEMS lab1gen lab5gen lab67gen labgen)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/labgen/man/${program}.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

set(CPACK_PACKAGE_NAME "labgen")
set(CPACK_PACKAGE_VENDOR "labgen")
set(CPACK_PACKAGE_CONTACT "labgen maintainers <labgen@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Data sets of statistics labs 1, 5 and 6-7, one per variant, and a class-wide tool")
set(CPACK_PACKAGE_DESCRIPTION "lab1gen, lab5gen and lab67gen each write the data file of \
one variant of a statistics lab; labgen writes the files of a whole class at once, byte for \
byte the same, with an answer key (design facts and statistics of every variant) and a verify \
command.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The programs link the C++ runtime only (Boost.Math and Eigen are header-only).
find_program(LAB_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LAB_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
