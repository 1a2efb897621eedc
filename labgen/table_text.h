// The bytes of a data file, built in memory exactly as the programs write them, by the same
// formatter (common/table_text.h): row by row, a TAB between fields, CR LF after each row, no
// header. Integers are plain decimal text; Extended elements (lab1's) take their real text form
// (width 1, 0 decimals).
#pragma once

#include <string>
#include <string_view>

#include "common/table_text.h"

namespace labgen {

// The text of any lab's table (common/table.h), written over `text`, whose buffer is kept: the
// class pass formats each outcome into the buffer of the one before it in the same slot.
template <class TableT>
void write_table_text(const TableT& table, std::string& text) {
  text.clear();
  text.reserve(static_cast<std::size_t>(TableT::kRows * TableT::kCols) * 8);
  lab::format_rows(table, [&](std::string_view field, bool) { text += field; });
}

template <class TableT>
std::string table_text(const TableT& table) {
  std::string text;
  write_table_text(table, text);
  return text;
}

}  // namespace labgen
