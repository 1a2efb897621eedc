# lab67gen as a process: golden files, and one case per failure kind.
lab_e2e_case(lab67.variant0_2026 lab67gen --input "0\\n" --year 2026
  --stdout-regex "^Введите номер варианта -> $"
  --file Lab_6-700.txt --golden ${LAB_GOLDEN}/Lab_6-700.txt)
lab_e2e_case(lab67.variant0_1999 lab67gen --input "0\\n" --year 1999
  --file Lab_6-700.txt --golden ${LAB_GOLDEN}/Lab_6-700.txt)
lab_e2e_case(lab67.variant1_2026 lab67gen --input "  +1  trailing words\\n" --year 2026
  --file Lab_6-701.txt --golden ${LAB_GOLDEN}/Lab_6-701_2026.txt)
lab_e2e_case(lab67.variant63509_2026 lab67gen --input "63509\\n" --year 2026
  --file Lab_6-763.txt --golden ${LAB_GOLDEN}/Lab_6-763_2026_variant63509.txt)
# The place of this report is quoted in README.md: it comes from the line of the check in
# common/run_frame.h, and a report that users have kept must read the same.
lab_e2e_case(lab67.overflow_215 lab67gen --input "63510\\n" --year 2026 --status 215
  --file Lab_6-763.txt --empty --stdout-regex "-> Runtime error 215 at 0008:005B\\.\\r$")
lab_e2e_case(lab67.out_of_range_201 lab67gen --input "65536\\n" --year 2026 --status 201
  --file Lab_6-765.txt --absent --stdout-regex "Runtime error 201 at [0-9A-F]{4}:[0-9A-F]{4}\\.")
lab_e2e_case(lab67.not_a_number_106 lab67gen --input "abc\\n" --year 2026 --status 106
  --file Lab_6-700.txt --absent --stdout-regex "Runtime error 106 at ")
lab_e2e_case(lab67.end_of_input_106 lab67gen --no-input --year 2026 --status 106
  --file Lab_6-700.txt --absent --stdout-regex "Runtime error 106 at ")
lab_e2e_case(lab67.no_coprocessor lab67gen --input "0\\n" --env 87=N --status 255
  --file Lab_6-700.txt --absent --stdout-regex "^Numeric co-processor required\\r$")
lab_e2e_case(lab67.folder_in_the_way_5 lab67gen --input "0\\n" --mkdir Lab_6-700.txt --status 5
  --stdout-regex "Runtime error 005 at ")
