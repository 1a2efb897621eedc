// The generator of lab1gen: 30 observations of three whole-number variables x, y and z.
//
// x is uniform over [base, base + spread); y is a noisy linear function of x with |r(x, y)| > 0.7;
// z is a noisy linear function of y with 0.4 < |r(y, z)| < 0.6 and |r(x, z)| <= 0.3. Which table
// column holds which variable is drawn in every call. y and z are built by attempts of 364 draws
// each, repeated until their correlations fall into those bands; every attempt runs in full.
#pragma once

#include <array>
#include <cstdint>
#include <source_location>

#include "common/extended.h"
#include "common/float48.h"
#include "common/random_source.h"
#include "common/table.h"

namespace lab {

struct AttemptCursor;  // common/attempt_runner.h

using Lab1Table = Table<Extended, 30, 3>;

// What one call did, for tests and tools.
struct Lab1Trace {
  std::uint8_t col_x = 0;
  std::uint8_t col_y = 0;
  std::uint8_t col_z = 0;
  Float48 base;
  std::uint64_t y_attempts = 0;  // the accepted one included
  std::uint64_t z_attempts = 0;
};

// Overwrites all 90 elements with whole numbers. A call makes 3 or more random_below draws
// (x's column, y's column and its redraws, base) and 31 + 364 * (attempts) random_real draws.
void generate_lab1_table(RandomSource& source, Lab1Table& table);
void generate_lab1_table(RandomSource& source, Lab1Table& table, Lab1Trace& trace);

namespace lab1_detail {

inline constexpr int kRows = 30;
inline constexpr int kAttemptDraws = 364;

// One whole-number variable over rows 1 to 30 (index 0 is row 1); the table holds each value
// as its exact Extended value.
using Column = std::array<std::int32_t, kRows>;

// (Zero members start from the integer 0: clang 14, the WebAssembly build's, leaves a consteval
// conversion in a default member initializer to run time, where it cannot run.)
struct ColumnStatistics {
  Extended mean = 0;
  Extended variance = 0;  // divided by 30, not 29
};

// The magnitude of an attempt's target correlation: (u * width) + low for a draw u.
struct TargetBand {
  Extended width;
  Extended low;
};
inline constexpr TargetBand kYBand{0.15_ext, 0.8_ext};  // 0.8 up to below 0.95
inline constexpr TargetBand kZBand{0.2_ext, 0.5L};      // 0.5 up to below 0.7

// The first three draws of an attempt: the slope, stored, then its sign, then the target
// correlation, which takes the slope's sign.
struct AttemptHead {
  Float48 slope;
  Extended target_r = 0;
};
AttemptHead draw_attempt_head(RandomSource& draws, TargetBand band);

// One attempt at a column built from a source column.
struct CorrelatedColumn {
  Column values;                // whole numbers
  ColumnStatistics statistics;  // of `values`
  Extended correlation = 0;     // with the source column
  Float48 slope;
  Extended target_r = 0;
  Float48 noisy_min;  // least element of the noisy column before truncation, as stored
};

// Sums in row order in Extended: mean = sum / 30, variance = (sum of squares / 30) - mean^2.
ColumnStatistics column_statistics(const Column& column);

// ((cross / 30) - mean_p * mean_q) / sqrt(var_p * var_q), the cross sum in row order.
// A zero variance ends the run at the next fault test (200 or 207).
Extended sample_correlation(const Column& p, const ColumnStatistics& p_statistics, const Column& q,
                            const ColumnStatistics& q_statistics);

// The least of element(0) .. element(29), held in a Float48: an element replaces it only when
// strictly below the minimum as stored. The rounding on store is monotonic, so the result is
// the stored value of the exact least element.
template <class Element>
Float48 stored_minimum(Element element,
                       std::source_location where = std::source_location::current()) {
  Float48 least = Float48::from_extended(element(0), where);
  for (int i = 1; i < kRows; ++i) {
    const Extended value = element(i);
    if (value < least.to_extended()) least = Float48::from_extended(value, where);
  }
  return least;
}

// The attempt whose first draw follows the stream state `start`; it makes exactly
// kAttemptDraws random_real draws: slope, its sign, target_r, 30 deviates, the shift. Every
// value it returns depends only on `start` and the source column.
CorrelatedColumn build_correlated_column(std::uint32_t start, const Column& source,
                                         const ColumnStatistics& source_statistics,
                                         TargetBand band);

// The stream state at which attempt `index` of a stage that starts at `start` begins:
// kAttemptDraws * index draws after it. Fast for consecutive attempts through one cursor,
// which records the last one asked for.
std::uint32_t attempt_start(std::uint32_t start, std::uint64_t index, AttemptCursor& cursor);

// The acceptance tests of the two stages, exact at their constants.
bool y_accepted(Extended r_xy);            // |r_xy| > 0.7
bool z_in_band(Extended r_yz);             // 0.4 < |r_yz| < 0.6
bool z_independent_enough(Extended r_xz);  // |r_xz| <= 0.3

}  // namespace lab1_detail
}  // namespace lab
