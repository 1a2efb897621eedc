# lab1gen as a process: golden files, and the failure report of the frame.
lab_e2e_case(lab1.variant0_2026 lab1gen --input "0\\n" --year 2026
  --stdout-regex "^Введите номер варианта -> $"
  --file Lab_1_00.txt --golden ${LAB_GOLDEN}/Lab_1_00.txt)
lab_e2e_case(lab1.variant0_1999 lab1gen --input "0\\n" --year 1999
  --file Lab_1_00.txt --golden ${LAB_GOLDEN}/Lab_1_00.txt)
lab_e2e_case(lab1.variant5_2026 lab1gen --input "5\\n" --year 2026
  --file Lab_1_05.txt --golden ${LAB_GOLDEN}/Lab_1_05_2026.txt)
lab_e2e_case(lab1.variant100_2026 lab1gen --input "100\\n" --year 2026
  --file Lab_1_10.txt --golden ${LAB_GOLDEN}/Lab_1_10_2026_variant100.txt)
lab_e2e_case(lab1.out_of_range_201 lab1gen --input "65536\\n" --year 2026 --status 201
  --file Lab_1_65.txt --absent --stdout-regex "Runtime error 201 at [0-9A-F]{4}:[0-9A-F]{4}\\.")
# The longest run, 65535 generator calls: seconds in an optimised build, minutes in a debug one.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  lab_e2e_case(lab1.variant65535_2026 lab1gen --input "65535\\n" --year 2026
    --file Lab_1_65.txt --golden ${LAB_GOLDEN}/Lab_1_65_2026_variant65535.txt)
endif()
