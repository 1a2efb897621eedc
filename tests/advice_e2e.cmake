# The line of advice on standard error after a failure report and the line after the file is
# written, in each console character set, and the programs' --help and --version
# (tests/advice_cases.py, on the harness of tests/failure_cases.py). Included after failure_e2e.cmake, which finds Python.
if(NOT Python3_Interpreter_FOUND)
  return()
endif()

function(lab_advice_groups program prefix golden)
  lab_program_path(path ${program})
  foreach(group IN LISTS ARGN)
    add_test(NAME advice.${program}.${group}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/advice_cases.py
        --program ${path} --prefix ${prefix} --golden ${golden} ${group})
    set_tests_properties(advice.${program}.${group} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endfunction()

# The advice and the line after the file in each character set need the system's conversion modules, which a cross
# build's emulated libraries lack (cmake/aarch64-linux-gnu.cmake).
set(lab_advice_in_charsets advice file-note)
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(lab_advice_in_charsets)
endif()
lab_advice_groups(lab67gen Lab_6-7 ${LAB_GOLDEN}/Lab_6-700.txt ${lab_advice_in_charsets}
                  help-version year-limit)
foreach(lab IN ITEMS lab1 lab5)
  if(TARGET ${lab}gen)
    string(REPLACE "lab" "" number ${lab})
    lab_advice_groups(${lab}gen Lab_${number}_ ${LAB_GOLDEN}/Lab_${number}_00.txt
                      ${lab_advice_in_charsets} help-version)
  endif()
endforeach()
