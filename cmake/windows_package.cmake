# The Windows zip for teachers: the .exe files at its top and a short text in Russian and
# English (windows/README-ru.txt, windows/README-en.txt, with CR LF line ends for Notepad).
#   cmake --build build-windows --target package    (or: cd build-windows && cpack)
foreach(program IN ITEMS lab1gen lab5gen lab67gen labgen)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
foreach(text IN ITEMS README-ru.txt README-en.txt)
  configure_file(${PROJECT_SOURCE_DIR}/windows/${text} ${CMAKE_BINARY_DIR}/package-texts/${text}
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/package-texts/${text} DESTINATION .)
endforeach()

set(CPACK_PACKAGE_NAME "labgen")
set(CPACK_PACKAGE_VENDOR "labgen")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_FILE_NAME "labgen-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)  # the symbols are of no use to a teacher or a student
include(CPack)
