/*
 * Cuts a file's text into fields by tabs and line ends and reads each as a double, throwing
 * std::invalid_argument unless the text has exactly the shape asked for.
 */
#include "labgen/key_table.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace labgen {

Eigen::MatrixXd parse_table_text(std::string_view text, int rows, int cols) {
  Eigen::MatrixXd data(rows, cols);
  std::size_t at = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const std::string_view end = c + 1 == cols ? "\r\n" : "\t";
      const std::size_t stop = text.find(end, at);
      if (stop == std::string_view::npos) throw std::invalid_argument("not a table of that shape");
      const std::string field(text.substr(at, stop - at));
      char* field_end = nullptr;
      data(r, c) = std::strtod(field.c_str(), &field_end);
      // Emptiness is tested apart: on an empty field strtod stops at the terminator, just as after
      // a whole number. "1.5x" stops at the x.
      if (field.empty() || *field_end != '\0') {
        throw std::invalid_argument("not a number: '" + field + "'");
      }
      at = stop + end.size();
    }
  }
  if (at != text.size()) throw std::invalid_argument("not a table of that shape");
  return data;
}

}  // namespace labgen
