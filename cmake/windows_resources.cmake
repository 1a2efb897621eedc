# Each Windows program's resources (windows/program.rc.in): a manifest that asks for no more
# rights than the user's (asInvoker), UTF-8 as the program's ANSI code page and paths longer
# than 260 characters (windows/program.manifest.in); its version information, in Russian and
# in English, which Windows shows in the file's properties; and the icon (windows/labgen.ico,
# drawn by windows/make_icon.py). The RC language is enabled in cmake/windows.cmake.

set(LAB_RC_COMPANY "The labgen authors")
set(LAB_RC_COPYRIGHT "© 2026 The labgen authors")
set(LAB_RC_PRODUCT_RU "Данные лабораторных работ по статистике")
set(LAB_RC_PRODUCT_EN "Statistics lab data")
set(LAB_RC_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(LAB_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(LAB_RC_ICON ${PROJECT_SOURCE_DIR}/windows/labgen.ico)

# lab_windows_resources(TARGET "Russian description" "English description")
function(lab_windows_resources target description_ru description_en)
  if(NOT TARGET ${target})
    return()
  endif()
  set(LAB_RC_NAME ${target})
  set(LAB_RC_DESCRIPTION_RU "${description_ru}")
  set(LAB_RC_DESCRIPTION_EN "${description_en}")
  set(LAB_RC_MANIFEST ${CMAKE_BINARY_DIR}/windows/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/windows/program.manifest.in ${LAB_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/windows/program.rc.in
                 ${CMAKE_BINARY_DIR}/windows/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/windows/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${LAB_RC_MANIFEST};${LAB_RC_ICON}")
endfunction()

lab_windows_resources(lab1gen "Данные лабораторной работы 1 по статистике"
                      "Data of statistics lab 1")
lab_windows_resources(lab5gen "Данные лабораторной работы 5 по статистике"
                      "Data of statistics lab 5")
lab_windows_resources(lab67gen "Данные лабораторных работ 6-7 по статистике"
                      "Data of statistics labs 6-7")
lab_windows_resources(labgen "Данные лабораторных работ для всей группы, с ключом ответов"
                      "Lab data for a whole class, with the answer key")
