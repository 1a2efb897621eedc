# lab5gen as a process: golden files compared byte for byte, and the range failure.
lab_e2e_case(lab5.variant0_2026 lab5gen --input "0\\n" --year 2026
  --file Lab_5_00.txt --golden ${LAB_GOLDEN}/Lab_5_00.txt)
lab_e2e_case(lab5.variant0_1999 lab5gen --input "0\\n" --year 1999
  --file Lab_5_00.txt --golden ${LAB_GOLDEN}/Lab_5_00.txt)
lab_e2e_case(lab5.variant1_2026 lab5gen --input "1\\n" --year 2026
  --file Lab_5_01.txt --golden ${LAB_GOLDEN}/Lab_5_01_2026.txt)
lab_e2e_case(lab5.variant96_2026 lab5gen --input "96\\n" --year 2026
  --file Lab_5_96.txt --golden ${LAB_GOLDEN}/Lab_5_96_2026.txt)
# The longest run: 65536 generator calls.
lab_e2e_case(lab5.variant65535_2026 lab5gen --input "65535\\n" --year 2026
  --file Lab_5_65.txt --golden ${LAB_GOLDEN}/Lab_5_65_2026_variant65535.txt)
lab_e2e_case(lab5.out_of_range_201 lab5gen --input "65536\\n" --year 2026 --status 201
  --file Lab_5_65.txt --absent --stdout-regex "-> Runtime error 201 at [0-9A-F]{4}:[0-9A-F]{4}\\.\\r$")
