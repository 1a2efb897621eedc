// The bytes of a data file, built in memory exactly as the programs write them, by the same
// formatter (common/table_text.h): row by row, a TAB between fields, CR LF after each row, no
// header. Integers are plain decimal text; lab1's Extended elements take their real text form
// (width 1, 0 decimals).
#pragma once

#include <string>

#include "lab1/generator.h"
#include "lab5/generator.h"
#include "lab67/generator.h"

namespace labgen {

std::string table_text(const lab::Lab1Table& table);
std::string table_text(const lab::Lab5Table& table);
std::string table_text(const lab::Lab67Table& table);

}  // namespace labgen
