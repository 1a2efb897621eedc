// Which program and variants write exactly a given file in a year.
//
// The file's shape picks the candidates (50 rows of 6 fields: lab5gen; 30 rows of 3: lab1gen
// and lab67gen); each candidate's 65,536 variants are searched in one pass of class_run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "labgen/lab_kind.h"

namespace labgen {

struct WriterMatch {
  Lab lab;
  std::uint16_t variant;
  friend bool operator==(const WriterMatch&, const WriterMatch&) = default;
};

// Every lab and variant up to `highest` whose run in `year` writes exactly `bytes`, by lab
// then variant.
std::vector<WriterMatch> find_writers(std::string_view bytes, std::uint16_t year,
                                      std::uint16_t highest = 65535);

}  // namespace labgen
