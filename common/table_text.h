// The text of a data table as the programs write it: row by row, a TAB between fields, CR LF
// after each row, no header. Integers are plain decimal text; Extended elements take their
// real text form (width 1, 0 decimals). The programs hand the pieces to their file stream
// (run_frame.h), labgen and the page gather them into the file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/extended.h"

namespace lab {

// An element's text appended to `text`: -42 -> "-42"; 12.5 (Extended) -> "13".
void append_field(std::string& text, std::int32_t value);
void append_field(std::string& text, Extended value);

// Calls `take(piece, last)` for each element in the order written, `piece` its text with the
// TAB after it, or with CR LF when it is the `last` of its row.
template <class TableT, class Take>
void format_rows(const TableT& table, Take&& take) {
  std::string piece;
  for (int row = 1; row <= TableT::kRows; ++row) {
    for (int col = 1; col <= TableT::kCols; ++col) {
      piece.clear();
      append_field(piece, table.at(row, col));
      const bool last = col == TableT::kCols;
      piece += last ? std::string_view("\r\n") : std::string_view("\t");
      take(std::string_view(piece), last);
    }
  }
}

}  // namespace lab
