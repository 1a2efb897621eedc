# The Windows build's tests: the .exe files run under wine (CMAKE_CROSSCOMPILING_EMULATOR, set
# by cmake/windows.cmake), in a wine prefix inside the build folder.
#
# Each program gets a small launcher in the build folder, wine/<program>, that starts the .exe
# through the emulator, so that the Linux tables of end-to-end cases (the same golden files,
# the year set by faketime on the clock that the program reads) run unchanged on it.
# faketime must not shift file times under wine: wine would take its prefix for outdated.
find_package(Python3 COMPONENTS Interpreter)

# What Windows shows of each program: its manifest, version information and icon, read from
# the .exe files' resources (tests/pe_resources.py).
if(Python3_Interpreter_FOUND)
  add_test(NAME windows.resources
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/pe_resources.py
      --version ${PROJECT_VERSION} $<TARGET_FILE:lab1gen> $<TARGET_FILE:lab5gen>
      $<TARGET_FILE:lab67gen>)
endif()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(WARNING "No emulator for the Windows programs: their tests are not run")
  return()
endif()

list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "' '" LAB_EMULATOR_WORDS)
set(LAB_EMULATOR_WORDS "${LAB_EMULATOR_WORDS}" CACHE INTERNAL "")
set(LAB_WINE_LAUNCHERS ${CMAKE_BINARY_DIR}/wine CACHE INTERNAL "")
function(lab_wine_launcher program)
  file(GENERATE OUTPUT ${LAB_WINE_LAUNCHERS}/${program}
    CONTENT "#!/bin/bash\n# bash, unlike dash, passes on the variable \"87\", whose name is not a shell name.\nNO_FAKE_STAT=1 exec '${LAB_EMULATOR_WORDS}' '$<TARGET_FILE:${program}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
endfunction()
foreach(program IN ITEMS lab1gen lab5gen lab67gen)
  if(TARGET ${program})
    lab_wine_launcher(${program})
  endif()
endforeach()

# Unit tests of the platform layer's Windows side, with Debian's GoogleTest sources built for
# Windows (libgtest-dev keeps them in /usr/src/googletest), run through the emulator. The
# other unit tests are the Linux build's.
set(LAB_GTEST_SOURCES /usr/src/googletest/googletest)
if(EXISTS ${LAB_GTEST_SOURCES}/CMakeLists.txt)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${LAB_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_executable(windows_platform_test windows_platform_test.cpp waiting_test.cpp)
  target_link_libraries(windows_platform_test PRIVATE labcommon gtest gtest_main)
  add_test(NAME wine.platform COMMAND windows_platform_test)
  set_tests_properties(wine.platform PROPERTIES FIXTURES_REQUIRED wine)
  message(STATUS "GoogleTest built for Windows from ${LAB_GTEST_SOURCES}: the platform "
                 "layer's unit tests run under wine (the other unit tests are the Linux build's)")
elseif(LAB_REQUIRE_GTEST)
  message(FATAL_ERROR "GoogleTest's sources not found in ${LAB_GTEST_SOURCES} "
                      "(Debian: apt-get install libgtest-dev)")
else()
  message(STATUS "GoogleTest's sources not found in ${LAB_GTEST_SOURCES}: the platform "
                 "layer's unit tests are not built (Debian: apt-get install libgtest-dev). "
                 "The programs and their tests under wine build as usual.")
endif()

# The first start of wine fills its prefix (some 20 seconds); every test waits for it.
add_test(NAME wine.prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 0)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)

function(lab_e2e_case name program)
  add_test(NAME wine.e2e.${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_case.sh --program ${LAB_WINE_LAUNCHERS}/${program}
            ${ARGN})
  set_tests_properties(wine.e2e.${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endfunction()
set(LAB_GOLDEN ${CMAKE_CURRENT_SOURCE_DIR}/golden)
foreach(lab IN ITEMS lab67 lab1 lab5)
  if(TARGET ${lab}gen)
    include(${CMAKE_CURRENT_SOURCE_DIR}/${lab}_e2e.cmake)
  endif()
endforeach()

# On a console, as users start the programs: the prompt's code page, the Russian texts on the
# console's screen (read in tmux), the window that a double-click opens, Ctrl-C, refused files
# (tests/wine_cases.py). Another program on the console raises Ctrl-C and holds a file open
# (tests/windows_helper.cpp).
add_executable(windows_helper windows_helper.cpp)
if(Python3_Interpreter_FOUND)
  foreach(group IN ITEMS console-code-pages console-screen window-stays-open interrupt disk-full
                         read-only-file file-in-use)
    add_test(NAME wine.console.lab67gen.${group}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/wine_cases.py
        --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --
        --exe $<TARGET_FILE:lab67gen> --prefix Lab_6-7 --golden ${LAB_GOLDEN}/Lab_6-700.txt
        --helper $<TARGET_FILE:windows_helper> ${group})
    set_tests_properties(wine.console.lab67gen.${group} PROPERTIES
      FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endif()
