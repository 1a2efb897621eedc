# labgen's tests: the GoogleTest binary labgen_tests (tests/labgen_unit_tests.cmake) and the
# end-to-end cases that run labgen next to the real programs. Included from
# labgen/CMakeLists.txt.
include(${PROJECT_SOURCE_DIR}/tests/labgen_unit_tests.cmake)

# labgen's files against the programs' own, byte for byte, for a sample of variants and years
# (each program run once per variant with faketime), then the command line as a process.
set(LABGEN_E2E ${PROJECT_SOURCE_DIR}/tests/labgen_e2e.sh)
function(labgen_compare name program lab year)
  add_test(NAME labgen.e2e.${name}
    COMMAND ${LABGEN_E2E} compare $<TARGET_FILE:labgen> $<TARGET_FILE:${program}> ${lab} ${year}
            ${ARGN})
endfunction()
labgen_compare(lab1_2026 lab1gen lab1 2026 0 1 2 7 42 123 999)
labgen_compare(lab1_1999 lab1gen lab1 1999 0 5 64 250)
labgen_compare(lab1_full_names_2030 lab1gen lab1 2030 --full-names 10 100 1000)
labgen_compare(lab5_2026 lab5gen lab5 2026 0 1 2 7 42 123 999)
labgen_compare(lab5_1999 lab5gen lab5 1999 0 5 64 250 4321)
labgen_compare(lab5_full_names_2026 lab5gen lab5 2026 --full-names 10 100 65535)
labgen_compare(lab67_2026 lab67gen lab67 2026 0 1 5 42 999 63509)
labgen_compare(lab67_1990 lab67gen lab67 1990 7 63000)
labgen_compare(lab67_full_names_2026 lab67gen lab67 2026 --full-names 10 100)
add_test(NAME labgen.e2e.command_line
  COMMAND ${LABGEN_E2E} cli $<TARGET_FILE:labgen> $<TARGET_FILE:lab67gen> $<TARGET_FILE:lab5gen>)

# labgen against file-size limits, signals, rival and killed batches, endless input, a
# standard output that takes nothing, students' folders that are links or one folder, racing
# runs, broken keys and too little memory, as a process (tests/labgen_failures.py).
# whole-or-nothing makes a rename fail in mid-batch through tests/rename_fault.cpp, loaded
# into labgen.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_library(labgen_rename_fault MODULE ${PROJECT_SOURCE_DIR}/tests/rename_fault.cpp)
  target_link_libraries(labgen_rename_fault PRIVATE ${CMAKE_DL_LIBS})
  foreach(group IN ITEMS file-size-limit concurrent-batches killed-batch unbounded-input
                         interrupted-reads standard-output student-folders mounted-folders
                         folder-race broken-keys out-of-memory whole-or-nothing)
    add_test(NAME labgen.failure.${group}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/labgen_failures.py
        --labgen $<TARGET_FILE:labgen> --rename-fault $<TARGET_FILE:labgen_rename_fault>
        ${group})
    set_tests_properties(labgen.failure.${group} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
    if(group STREQUAL "student-folders")  # a class of 65,536 folders, flushed to a busy disk
      set_tests_properties(labgen.failure.${group} PROPERTIES TIMEOUT 900)
    endif()
  endforeach()
endif()

# labgen in the user's language, as a process (tests/labgen_language_cases.py), and its
# catalogues against its code with the translators' tools (tests/catalogue_check.sh; skipped
# without Debian's gettext, which scripts/test.sh installs).
if(Python3_Interpreter_FOUND)
  add_test(NAME labgen.language
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/labgen_language_cases.py
      $<TARGET_FILE:labgen>)
endif()
add_test(NAME labgen.catalogue COMMAND ${PROJECT_SOURCE_DIR}/tests/catalogue_check.sh
  ${PROJECT_SOURCE_DIR})
set_tests_properties(labgen.catalogue PROPERTIES SKIP_RETURN_CODE 77)

# labgen grade as a teacher runs it, as a process (tests/labgen_grade_cases.py): a class of 30
# graded against its CSV and JSON keys, bad answers refused with nothing written.
if(Python3_Interpreter_FOUND)
  add_test(NAME labgen.grade
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/labgen_grade_cases.py
      $<TARGET_FILE:labgen>)
endif()

# labgen quiz, as a process (tests/labgen_quiz_cases.py): a Moodle XML bank for each lab, well
# formed by xmllint (skipped without it), its Cloze sub-questions parsed by their documented
# grammar, the attached files and answers against the program's files and the key.
if(Python3_Interpreter_FOUND)
  add_test(NAME labgen.quiz
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/labgen_quiz_cases.py
      $<TARGET_FILE:labgen> ${PROJECT_SOURCE_DIR}/tests/golden)
  set_tests_properties(labgen.quiz PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The page reads the same catalogues at its build time (web/po_file.mjs, web/catalogue.js).
find_program(LAB_TEST_NODE NAMES node nodejs)
if(LAB_TEST_NODE)
  add_test(NAME labgen.web_catalogue
    COMMAND ${LAB_TEST_NODE} ${PROJECT_SOURCE_DIR}/tests/web_catalogue_test.mjs ${PROJECT_SOURCE_DIR})
  # The pages' own words, whose Russian is in the same catalogue, read as before in both
  # languages (tests/page_words.json).
  add_test(NAME labgen.web_words
    COMMAND ${LAB_TEST_NODE} ${PROJECT_SOURCE_DIR}/tests/web_words_test.mjs ${PROJECT_SOURCE_DIR})
endif()
