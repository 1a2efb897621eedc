// A quick screen of lab1's attempts in double precision.
//
// Nearly every attempt of a stage is rejected, and most of an exact attempt's cost is its 80-bit
// arithmetic. The screen follows the attempt in doubles, with a bound on how far each value may
// lie from the exact one, and settles most rejections from that alone; only the attempts that it
// leaves open, the accepted one among them, are built exactly. It is conservative: it rejects an
// attempt only when
//   - every whole number of the attempt's column is known exactly (no element lies within its
//     bound of a whole number),
//   - the exact correlations lie in intervals that settle the stage's test, and
//   - the exact attempt raises no floating-point fault (every divisor, root and conversion in it
//     is shown to be far from its failing values),
// so a screened-out attempt is one the exact attempt rejects too, quietly. It reads the same
// draws and raises no fault flag of its own.
#pragma once

#include <array>
#include <cstdint>

#include "common/processor.h"
#include "lab1/generator.h"

namespace lab::lab1_detail {

// What the screen needs of a whole-number column that a stage reads; fixed for the stage.
struct ScreenColumn {
  Column values{};
  std::array<double, kRows> reals{};  // the values as doubles, exact
  std::int64_t sum = 0;
  std::int64_t spread = 0;  // 30 * (sum of squares) - sum^2: 900 times the variance
  double variance = 0.0;    // spread / 900, rounded once
  double max_magnitude = 0.0;
  double ratio = 0.0;   // (sum of squares / 30) / variance, how much the variance cancels
  bool usable = false;  // false: the screen settles nothing that reads this column
};
ScreenColumn screen_column(const Column& column);

// A target band in doubles.
struct ScreenBand {
  double width;
  double low;
};
constexpr ScreenBand screen_band(TargetBand band) {
  return ScreenBand{static_cast<double>(band.width), static_cast<double>(band.low)};
}

// The attempt's whole-number column when the screen knows it exactly, with its sums.
struct ScreenedColumn {
  Column values{};
  std::int64_t sum = 0;
  std::int64_t sum_sq = 0;
  std::int64_t cross_source = 0;  // sum of the products with the source column's elements
  std::int64_t cross_other = 0;   // and with the other column's
};

// Follows the attempt whose first draw follows `start` (as build_correlated_column would) up to
// its whole-number column, and sums its products with `source` and with `other`. False when the
// screen cannot know that column exactly, or cannot rule out a fault on the way to it.
bool screen_column_values(std::uint32_t start, const ScreenColumn& source,
                          const ScreenColumn& other, ScreenBand band, ScreenedColumn& out);
// The same, by the screen's build for `unit` (which the processor must have), for tests that
// hold each build to the others; screen_column_values runs the best build of this processor.
bool screen_column_values_for(processor::VectorUnit unit, std::uint32_t start,
                              const ScreenColumn& source, const ScreenColumn& other,
                              ScreenBand band, ScreenedColumn& out);

// An interval that holds an exact correlation, by a margin wider than the distance of any
// acceptance constant from its nearest double.
struct Interval {
  double low = 0.0;
  double high = 0.0;
};

// The interval of sample_correlation(p, q) as the exact attempt computes it, given the sum of
// the products of their elements. False when the screen cannot bound it, or cannot rule out a
// fault in it.
bool correlation_interval(const ScreenColumn& p, std::int64_t cross, const ScreenedColumn& q,
                          Interval& out);

// The stages' screens: true only when the exact attempt is certain to be rejected.
bool y_screened_out(std::uint32_t start, const ScreenColumn& x, ScreenBand band);
bool z_screened_out(std::uint32_t start, const ScreenColumn& y, const ScreenColumn& x,
                    ScreenBand band);

}  // namespace lab::lab1_detail
