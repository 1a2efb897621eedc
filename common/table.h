// A program's data table: Rows x Cols elements, both indexes from 1.
//
// at() checks the row against 1..Rows and the column against 1..Cols and ends the run with 201
// outside them.
#pragma once

#include <array>
#include <cstdint>
#include <source_location>

#include "common/checks.h"

namespace lab {

template <class Element, int Rows, int Cols>
class Table {
 public:
  using value_type = Element;
  static constexpr int kRows = Rows;
  static constexpr int kCols = Cols;

  Element& at(std::int32_t row, std::int32_t col,
              std::source_location where = std::source_location::current()) {
    check_range(row, RangeBounds{1, Rows}, where);
    check_range(col, RangeBounds{1, Cols}, where);
    return cells_[static_cast<std::size_t>((row - 1) * Cols + (col - 1))];
  }
  const Element& at(std::int32_t row, std::int32_t col,
                    std::source_location where = std::source_location::current()) const {
    check_range(row, RangeBounds{1, Rows}, where);
    check_range(col, RangeBounds{1, Cols}, where);
    return cells_[static_cast<std::size_t>((row - 1) * Cols + (col - 1))];
  }

  friend bool operator==(const Table&, const Table&) = default;

 private:
  std::array<Element, static_cast<std::size_t>(Rows* Cols)> cells_{};
};

}  // namespace lab
