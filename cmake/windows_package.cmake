# The two Windows zips, each with its programs at the top of one folder and short texts in
# Russian and English (CR LF line ends, for Notepad):
#   labgen-VERSION-windows-students.zip  lab1gen.exe, lab5gen.exe, lab67gen.exe and the
#                                        students' README-ru.txt, README-en.txt
#   labgen-VERSION-windows-teachers.zip  the same, labgen.exe and README-teachers-ru.txt,
#                                        README-teachers-en.txt
# The answer key's code is in labgen.exe alone, so the students' zip holds none of it.
#   cmake --build build-windows --target windows_zips   (or students_zip, teachers_zip)
include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)

foreach(program IN ITEMS lab1gen lab5gen lab67gen)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION . COMPONENT students)
  endif()
endforeach()
if(TARGET labgen)
  install(TARGETS labgen RUNTIME DESTINATION . COMPONENT teachers)
endif()
foreach(text IN ITEMS README-ru.txt README-en.txt README-teachers-ru.txt README-teachers-en.txt)
  configure_file(${PROJECT_SOURCE_DIR}/windows/${text} ${CMAKE_BINARY_DIR}/package-texts/${text}
                 @ONLY NEWLINE_STYLE CRLF)
  if(text MATCHES "teachers")
    install(FILES ${CMAKE_BINARY_DIR}/package-texts/${text} DESTINATION . COMPONENT teachers)
  else()
    install(FILES ${CMAKE_BINARY_DIR}/package-texts/${text} DESTINATION . COMPONENT students)
  endif()
endforeach()

# Each zip: its components installed, stripped (the symbols are of no use to a teacher or a
# student), into a fresh folder of its name, which is then packed.
set(LAB_ZIP_STAGE ${CMAKE_BINARY_DIR}/zips)
function(lab_windows_zip target kind)
  set(name labgen-${PROJECT_VERSION}-windows-${kind})
  set(installs)
  foreach(component IN LISTS ARGN)
    list(APPEND installs COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR}
         --component ${component} --prefix ${LAB_ZIP_STAGE}/${kind}/${name} --strip)
  endforeach()
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${LAB_ZIP_STAGE}/${kind} ${CMAKE_BINARY_DIR}/${name}.zip
    ${installs}
    COMMAND ${CMAKE_COMMAND} -E chdir ${LAB_ZIP_STAGE}/${kind}
            ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${name}.zip --format=zip ${name}
    COMMAND ${CMAKE_COMMAND} -E echo "${CMAKE_BINARY_DIR}/${name}.zip"
    VERBATIM)
endfunction()
lab_windows_zip(students_zip students students)
add_dependencies(students_zip lab1gen lab5gen lab67gen)
if(TARGET labgen)
  lab_windows_zip(teachers_zip teachers students teachers)
  add_dependencies(teachers_zip lab1gen lab5gen lab67gen labgen)
endif()
add_custom_target(windows_zips)
add_dependencies(windows_zips students_zip)
if(TARGET teachers_zip)
  add_dependencies(windows_zips teachers_zip)
endif()
