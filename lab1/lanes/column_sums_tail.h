// The end of the screen's column sums that both sets of loops over the rows share
// (lanes/portable/ and lanes/wasm_simd/): the rows from `first` on, one at a time, added to the
// sums so far, which then go into the column.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lab1/screen.h"

namespace lab::lab1_detail::lanes {

struct ColumnSums {
  std::int64_t sum = 0;
  std::int64_t sum_sq = 0;
  std::int64_t cross_source = 0;
  std::int64_t cross_other = 0;
};

// Adds the rows from `first` on of out.values, their squares and their products with `source`
// and `other` to `sums`, and stores them in `out`.
[[gnu::always_inline]] inline void finish_column_sums(const Column& source, const Column& other,
                                                      std::size_t first, ColumnSums sums,
                                                      ScreenedColumn& out) {
  std::int64_t sum = sums.sum;
  std::int64_t sum_sq = sums.sum_sq;
  std::int64_t cross_source = sums.cross_source;
  std::int64_t cross_other = sums.cross_other;
  for (std::size_t i = first; i < kRows; ++i) {
    const std::int64_t whole = out.values[i];
    sum += whole;
    sum_sq += whole * whole;
    cross_source += whole * source[i];
    cross_other += whole * other[i];
  }
  out.sum = sum;
  out.sum_sq = sum_sq;
  out.cross_source = cross_source;
  out.cross_other = cross_other;
}

}  // namespace lab::lab1_detail::lanes
