// The three data sets that labgen writes, each a row of constants: its name on the command line,
// the program that writes it alone, the file name prefix, the positioning rule and the shape.
#pragma once

#include <optional>
#include <string_view>

#include "common/run_frame.h"

namespace labgen {

enum class Lab { kLab1, kLab5, kLab67 };

struct LabInfo {
  Lab lab;
  std::string_view name;     // "lab1"
  std::string_view program;  // "lab1gen"
  std::string_view prefix;   // "Lab_1_"
  lab::PositioningRule rule;
  int rows;
  int cols;
};

const LabInfo& lab_info(Lab lab);

// "lab1", "lab5", "lab67" -> the lab; anything else -> nullopt.
std::optional<Lab> lab_from_name(std::string_view name);

// The file name of a variant: the program's own (prefix + two characters of variant text) or,
// with full names, prefix + the whole decimal variant: (lab1, 100, true) -> "Lab_1_100.txt".
std::string file_name(Lab lab, std::uint16_t variant, bool full_names);

}  // namespace labgen
