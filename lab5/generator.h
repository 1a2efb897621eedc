// The generator of lab5gen: 50 observations of five factors and one response.
//
// Columns 1 to 5 hold factors 1 to 5, column 6 the response. Four factors are drawn in order;
// each gets a column of uniform integers over a range of its own. The first two or three drawn
// (the active factors) enter the response with a drawn coefficient each, plus normal noise; the
// rest are idle. The factor not drawn (the collinear factor) is a noisy multiple of the first
// drawn factor, rebuilt until its sample correlation with it lies strictly between 0.5 and 0.8
// in magnitude. The factor columns and the response are shifted so that every cell is positive.
#pragma once

#include <array>
#include <cstdint>

#include "common/extended.h"
#include "common/float48.h"
#include "common/random_source.h"
#include "common/table.h"

namespace lab {

using Lab5Table = Table<std::int32_t, 50, 6>;

// A Float48 running sum of integer terms (each below 2^62 in magnitude), rounded on every
// store: kept as an exact integer for as long as every store would be exact (below 2^40 in
// magnitude), from there on stored, and rounded, after every term. The stores then hold the
// same values as if every one had been made; stored() is what the item holds after the terms
// so far.
class RoundedRunningSum {
 public:
  void add(std::int64_t term) {
    if (!rounded_) {
      const std::int64_t sum = exact_ + term;
      if (sum > -kExactLimit && sum < kExactLimit) {
        exact_ = sum;
        return;
      }
      rounded_ = true;
      stored_ = Float48::from_extended(static_cast<Extended>(exact_) + static_cast<Extended>(term));
      return;
    }
    stored_ = Float48::from_extended(stored_.to_extended() + static_cast<Extended>(term));
  }

  Float48 stored() const {
    return rounded_ ? stored_ : Float48::from_extended(static_cast<Extended>(exact_));
  }

 private:
  static constexpr std::int64_t kExactLimit = std::int64_t{1} << 40;

  std::int64_t exact_ = 0;
  bool rounded_ = false;
  Float48 stored_;
};

// The mean and population variance of a column whose 50 cells arrive in row order. The
// constructor sets both items to 0; add() adds the cell to the running sum and its square to
// the running sum of squares, each sum a Float48 rounded on every store (the sum of the cells
// never rounds, 50 cells of less than 2^31; sums of squares pass 2^40 for large cells and do;
// running_sum() and running_squares() show the stored sums so far, which the items receive at
// finish()); finish() makes them mean = sum / 50 and variance = (squares / 50) - mean * mean,
// with the mean as stored. The square of a cell is formed exactly in 64 bits and enters
// Extended exactly.
class ColumnMoments {
 public:
  ColumnMoments(Float48& mean, Float48& variance) : mean_(mean), variance_(variance) {
    mean_ = Float48();
    variance_ = Float48();
  }

  void add(std::int32_t cell) {
    sum_ += cell;
    squares_.add(std::int64_t{cell} * cell);
  }

  // What the running-sum items hold after the cells added so far, as stored.
  Float48 running_sum() const { return Float48::from_extended(static_cast<Extended>(sum_)); }
  Float48 running_squares() const { return squares_.stored(); }

  void finish() {
    mean_ = Float48::from_extended(static_cast<Extended>(sum_) / 50.0L);
    variance_ = Float48::from_extended((squares_.stored().to_extended() / 50.0L) -
                                       (mean_.to_extended() * mean_.to_extended()));
  }

 private:
  Float48& mean_;
  Float48& variance_;
  std::int64_t sum_ = 0;  // exact: its stores never round
  RoundedRunningSum squares_;
};

// One attempt at the collinear column: y = slope * x1 + noise, then shifted.
struct Lab5Attempt {
  std::uint32_t start_state = 0;  // source state before the attempt's first draw
  std::uint64_t real_draws = 0;   // random_real draws of the attempt (twelve per deviate)
  std::uint64_t below_draws = 0;
  Float48 slope;                     // signed
  Float48 target;                    // target correlation, with the slope's sign
  std::int32_t first_pass_row1 = 0;  // trunc(slope * x1) in row 1, before any noise
  Float48 noise_variance;            // (slope / target)^2 * var - var; the noise is built when > 0
  bool noise_positive = false;
  // The items below are set only when noise_positive.
  Float48 noise_scale;            // square root of the noise variance
  std::int32_t least_value = 0;   // least cell of the noisy column, sign kept
  std::uint16_t shift_draw = 0;   // the random_below(100) of the shift
  Float48 shift;                  // added to every cell of the noisy column
  std::int32_t largest_cell = 0;  // of the shifted column
  Float48 correlation;            // sample correlation of the shifted column with x1
};

// What one call did, for tests and tools.
struct Lab5Trace {
  static constexpr int kRecordedAttempts = 16;

  std::uint32_t start_state = 0;
  std::uint8_t idle_count = 0;
  std::array<std::uint8_t, 4> factor_order{};
  std::uint8_t collinear_factor = 0;
  int redrawn_factors = 0;  // random_below(5) draws that repeated a factor already drawn

  // Index 0 unused; as the call left them.
  std::array<Float48, 7> column_low{};
  std::array<Float48, 7> column_mean{};
  std::array<Float48, 7> column_variance{};

  int attempts = 0;  // of the collinear column, the accepted one included
  std::array<Lab5Attempt, kRecordedAttempts> attempt{};  // the first kRecordedAttempts
  std::uint64_t real_draws_to_collinear = 0;             // draws of the call up to and with the
  std::uint64_t below_draws_to_collinear = 0;            // collinear column

  std::array<Float48, 7> coef{};  // index 0: the response shift; factors: their slopes
  Float48 noise_scale;
  std::array<std::int32_t, 3> response_row1_steps{};  // row 1 after each active factor
  std::array<Float48, 3> response_row1_deviates{};
  std::int32_t response_least = 0;  // least unshifted response value
  std::uint16_t response_shift_draw = 0;
};

// Overwrites all 300 cells. A call makes at least 2023 draws: random_below(2), random_below(5)
// until four different factors are drawn, 4 * (random_below(191) + 51 r), per collinear
// attempt 3 r (plus 50 deviates and random_below(100) when its noise variance is positive),
// 2 r per active factor, then r, 50 deviates per active factor and random_below(100).
// Faults end the run: 201 index, 215 integer overflow, 200/205/207 floating point.
void generate_lab5_table(RandomSource& source, Lab5Table& table);
// The same call, also recording what it did; the draws and the table are the same.
void generate_lab5_table(RandomSource& source, Lab5Table& table, Lab5Trace& trace);

}  // namespace lab
