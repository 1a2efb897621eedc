// The screen's loops over the rows in plain C++, which the compiler vectorizes for each build
// of the screen (lab1/screen.cpp). The build of the page has its own (lanes/wasm_simd/); CMake
// picks the folder.
#pragma once

#include <cstdint>

#include "common/normal_deviate.h"
#include "common/random_source.h"
#include "lab1/lanes/column_sums_tail.h"
#include "lab1/screen.h"

namespace lab::lab1_detail::lanes {

// The kDeviateLanes deviates that follow `state`, exact: a deviate is
// (k1 + ... + k12) / 2^32 - 6, which is the sum of the twelve states read as signed 32-bit
// numbers, over 2^32. Each state is split into its signed upper and its lower 16 bits, whose
// twelve-term sums fit 32-bit lanes, and the two sums meet exactly in a double (37 bits).
[[gnu::always_inline]] inline void attempt_deviates(std::uint32_t state, double* deviate) {
  constexpr int kLanes = kDeviateLanes;
  std::uint32_t lane[kLanes];
  std::int32_t upper[kLanes];
  std::int32_t lower[kLanes];
  for (int i = 0; i < kLanes; ++i) {
    lane[i] = (kDeviateLaneStarts.a[i] * state) + kDeviateLaneStarts.c[i];
    upper[i] = 0;
    lower[i] = 0;
  }
  for (int draw = 0; draw < 12; ++draw) {
    for (int i = 0; i < kLanes; ++i) {
      lane[i] = RandomSource::step(lane[i]);
      const auto signed_state = static_cast<std::int32_t>(lane[i]);
      upper[i] += signed_state >> 16;
      lower[i] += signed_state & 0xFFFF;
    }
  }
  for (int i = 0; i < kLanes; ++i) {
    deviate[i] =
        (static_cast<double>(upper[i]) * 0x1p-16) + (static_cast<double>(lower[i]) * 0x1p-32);
  }
}

// Each element shift + noisy[i] (above 0 and below 2^24) chopped into `values`; returns how
// many lie within `tolerance` of a whole number.
[[gnu::always_inline]] inline int chop_elements(double shift, const double* noisy, double tolerance,
                                                Column& values) {
  int unknown = 0;
  for (int i = 0; i < kRows; ++i) {
    const double value = shift + noisy[i];
    const auto whole = static_cast<std::int32_t>(value);
    const double below = value - static_cast<double>(whole);
    unknown += (below <= tolerance) | ((1.0 - below) <= tolerance);
    values[static_cast<std::size_t>(i)] = whole;
  }
  return unknown;
}

// The sums of out.values, of their squares and of their products with `source` and `other`.
[[gnu::always_inline]] inline void column_sums(const Column& source, const Column& other,
                                               ScreenedColumn& out) {
  finish_column_sums(source, other, 0, ColumnSums{}, out);
}

}  // namespace lab::lab1_detail::lanes
