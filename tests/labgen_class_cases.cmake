# labgen as a teacher runs it, as a process (tests/labgen_class_cases.py): folders made for
# the batch, the CSV key in a plain CSV reader and refused among the students' files, --unlike
# and --count, a roster, verify across years and by the key. Included from labgen/CMakeLists.txt.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "No Python 3 interpreter: labgen's class cases are not run")
  return()
endif()
# Under the sanitizers a pass of lab1gen's calls takes minutes: verify's case of a 30 x 3 file
# runs in the other builds only.
set(LABGEN_CLASS_QUICK)
if(LAB_SANITIZE)
  set(LABGEN_CLASS_QUICK --quick)
endif()
foreach(group IN ITEMS folders key key-place unlike roster verify verify-key)
  add_test(NAME labgen.class.${group}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/labgen_class_cases.py
      ${LABGEN_CLASS_QUICK} $<TARGET_FILE:labgen> ${group})
  set_tests_properties(labgen.class.${group} PROPERTIES TIMEOUT 900)
endforeach()
