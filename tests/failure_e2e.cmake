# Failure paths tried on the real programs against real faults of the system: refused and
# missing paths, descriptor and file-size limits, a full device, interrupts by signal and on a
# terminal, hostile input, the variable "87" (tests/failure_cases.py), and faults inside a
# generator through a program made for them (tests/fault_program.cpp).
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "No Python 3 interpreter: the failure cases are not run")
  return()
endif()

add_executable(fault_program fault_program.cpp)
target_link_libraries(fault_program PRIVATE labcommon)

# lab_failure_groups(<program target> <file prefix> <golden file of variant 0 or ""> <group>...)
function(lab_failure_groups program prefix golden)
  set(golden_option)
  if(golden)
    set(golden_option --golden ${golden})
  endif()
  lab_program_path(path ${program})
  foreach(group IN LISTS ARGN)
    add_test(NAME failure.${program}.${group}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/failure_cases.py
        --program ${path} --prefix ${prefix} ${golden_option} ${group})
    set_tests_properties(failure.${program}.${group} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endfunction()

set(LAB_FAILURE_GROUPS
  coprocessor-variable bad-variant hostile-input interrupt-signal terminal-interrupt
  terminal-line-editing unprivileged folder-in-the-way path-not-found too-many-open-files
  disk-full file-size-limit console-refused fifo-in-the-way)

lab_failure_groups(lab67gen Lab_6-7 ${LAB_GOLDEN}/Lab_6-700.txt ${LAB_FAILURE_GROUPS})
foreach(lab IN ITEMS lab1 lab5)
  if(TARGET ${lab}gen)
    string(REPLACE "lab" "" number ${lab})
    set(golden ${LAB_GOLDEN}/Lab_${number}_00.txt)
    if(NOT EXISTS ${golden})
      set(golden "")
    endif()
    lab_failure_groups(${lab}gen Lab_${number}_ "${golden}" ${LAB_FAILURE_GROUPS})
  endif()
endforeach()
lab_failure_groups(lab67gen Lab_6-7 "" overflow-empties-old-file)
lab_failure_groups(fault_program Fault_ "" generator-fault)
