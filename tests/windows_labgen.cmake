# labgen.exe under wine (included from labgen/CMakeLists.txt in the Windows build, after
# tests/windows_e2e.cmake): its class files against the Windows programs' own, byte for byte
# (tests/labgen_e2e.sh, the programs' year set by faketime), and a class with its key in both
# forms against the Linux build's stored key, a roster of Cyrillic names in Cyrillic folders
# against the Linux build's labgen (LAB_LINUX_LABGEN, build-ci's by default), and its messages
# on the console's screen (tests/wine_cases.py).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME windows.resources.labgen
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/pe_resources.py
      --version ${PROJECT_VERSION} $<TARGET_FILE:labgen>)
endif()
if(NOT COMMAND lab_wine_launcher)
  return()
endif()
if(TARGET gtest_main)  # built for Windows by tests/windows_e2e.cmake
  add_executable(windows_folders_test ${PROJECT_SOURCE_DIR}/tests/windows_folders_test.cpp)
  target_link_libraries(windows_folders_test PRIVATE labgen_core gtest gtest_main)
  add_test(NAME wine.folders COMMAND windows_folders_test)
  set_tests_properties(wine.folders PROPERTIES FIXTURES_REQUIRED wine)
endif()
lab_wine_launcher(labgen)
set(LABGEN_E2E ${PROJECT_SOURCE_DIR}/tests/labgen_e2e.sh)
function(wine_labgen_compare name program lab year)
  add_test(NAME wine.labgen.${name}
    COMMAND ${LABGEN_E2E} compare ${LAB_WINE_LAUNCHERS}/labgen ${LAB_WINE_LAUNCHERS}/${program}
            ${lab} ${year} ${ARGN})
  set_tests_properties(wine.labgen.${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endfunction()
wine_labgen_compare(lab1_2026 lab1gen lab1 2026 0 1 7 42)
wine_labgen_compare(lab5_1999 lab5gen lab5 1999 0 5 250)
wine_labgen_compare(lab67_2026 lab67gen lab67 2026 0 1 5 63509)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME wine.labgen.class_and_key
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/wine_cases.py
      --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --
      --exe $<TARGET_FILE:labgen> --golden-dir ${PROJECT_SOURCE_DIR}/tests/golden labgen-class)
  set_tests_properties(wine.labgen.class_and_key PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
  add_test(NAME wine.labgen.lab1_key
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/wine_cases.py
      --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --
      --exe $<TARGET_FILE:labgen> --golden-dir ${PROJECT_SOURCE_DIR}/tests/golden labgen-lab1-key)
  set_tests_properties(wine.labgen.lab1_key PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
  # A file of the class, or the key, held open by another program in each share mode.
  if(TARGET windows_helper)
    add_test(NAME wine.labgen.held_file
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/wine_cases.py
        --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --
        --exe $<TARGET_FILE:labgen> --helper $<TARGET_FILE:windows_helper> labgen-held-file)
    set_tests_properties(wine.labgen.held_file PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
  endif()
  # labgen.exe's messages in Russian and English by the interface language.
  add_test(NAME wine.labgen.language
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/labgen_language_cases.py --windows
      ${LAB_WINE_LAUNCHERS}/labgen)
  set_tests_properties(wine.labgen.language PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
  set(LAB_LINUX_LABGEN ${PROJECT_SOURCE_DIR}/build-ci/labgen/labgen CACHE FILEPATH
      "The Linux build's labgen, which labgen.exe's Cyrillic classes are compared with")
  foreach(group IN ITEMS labgen-screen labgen-cyrillic)
    add_test(NAME wine.labgen.${group}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/wine_cases.py
        --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --
        --exe $<TARGET_FILE:labgen> --linux-labgen ${LAB_LINUX_LABGEN} ${group})
    set_tests_properties(wine.labgen.${group} PROPERTIES
      FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endif()
