# Installation of the four programs and their manual pages, and the Debian package.
#   cmake --install BUILD [--prefix /usr/local]
#   cd BUILD && cpack -G DEB        (checked with lintian by scripts/test_package.sh)
include(GNUInstallDirs)

set(LAB_DEB_MAINTAINER "labgen maintainers <labgen-maintainers@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")

# Manual pages are installed compressed, as Debian wants them: gzip -9n keeps neither name
# nor time stamp, so the package is the same from build to build. The English page goes to
# man1, the Russian one (labgen/man/ru/) to ru/man1, where man finds it under a Russian locale.
find_program(LAB_GZIP gzip)
set(LAB_MAN_PAGES)
foreach(program IN ITEMS lab1gen lab5gen lab67gen labgen)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Each pair: the folder of the page under labgen/, its folder under the manual's.
    foreach(pair IN ITEMS "man;man1" "man/ru;ru/man1")
      list(GET pair 0 folder)
      list(GET pair 1 section)
      set(page ${PROJECT_SOURCE_DIR}/labgen/${folder}/${program}.1)
      if(LAB_GZIP)
        set(copy ${PROJECT_BINARY_DIR}/${folder}/${program}.1)
        add_custom_command(OUTPUT ${copy}.gz
          COMMAND ${CMAKE_COMMAND} -E copy ${page} ${copy}
          COMMAND ${LAB_GZIP} -9nf ${copy}
          DEPENDS ${page} VERBATIM)
        list(APPEND LAB_MAN_PAGES ${copy}.gz)
        set(page ${copy}.gz)
      endif()
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
    endforeach()
  endif()
endforeach()
if(LAB_MAN_PAGES)
  add_custom_target(lab_man_pages ALL DEPENDS ${LAB_MAN_PAGES})
endif()

# The package's copyright file and its changelog (a native package's, compressed).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LAB_DEB_MAINTAINER}")
set(LAB_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/labgen)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${LAB_DOC_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
if(LAB_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${LAB_GZIP} -9nkf ${PROJECT_BINARY_DIR}/debian/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
  add_custom_target(lab_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${LAB_DOC_DIR})
endif()

set(CPACK_PACKAGE_NAME "labgen")
set(CPACK_PACKAGE_VENDOR "labgen")
set(CPACK_PACKAGE_CONTACT "${LAB_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "data sets of statistics labs 1, 5 and 6-7, one per variant")
# The description under the summary; its lines stay below 80 characters, and a line of one "."
# is an empty line.
set(CPACK_PACKAGE_DESCRIPTION "lab1gen, lab5gen and lab67gen each ask for a variant number and write the
tab-separated data file of that variant of a statistics lab: correlated
columns for lab 1, a regression with idle and collinear factors for lab 5,
and straight lines with growing and autocorrelated noise for lab 6-7.
.
labgen writes the files of a whole class at once, byte for byte the same,
with an answer key of each variant's design and statistics, and tells which
program and variant wrote a given file.")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_STRIP_FILES ON)
# The programs link the C++ runtime only (Eigen is header-only).
find_program(LAB_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LAB_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
# A package named labgen holds labgen: without it (no Eigen at configure) cpack and the
# package target stop with the reason instead of packing the three programs alone.
if(NOT TARGET labgen)
  set(LAB_NO_PACKAGE ${PROJECT_BINARY_DIR}/cpack_refused.cmake)
  file(WRITE ${LAB_NO_PACKAGE}
    "message(FATAL_ERROR \"No package without labgen: configure did not find Eigen 3.3 or later \"\n"
    "  \"(Debian: apt-get install libeigen3-dev); install it and configure ${PROJECT_BINARY_DIR} again.\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${LAB_NO_PACKAGE})
  message(STATUS "No package can be made in this build: labgen is not built")
endif()
include(CPack)
