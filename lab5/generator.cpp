#include "lab5/generator.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cmath>
#include <source_location>

#include "common/checks.h"
#include "common/extended.h"
#include "common/normal_deviate.h"
#include "lab5/chops.h"

namespace lab {
namespace {

using lab5_detail::chop_noisy_cell;
using lab5_detail::chop_response_step;
using lab5_detail::chop_sloped_cell;
using lab5_detail::chop_uniform_cell;
using lab5_detail::ChopOperand;
using lab5_detail::kScreenedChops;

constexpr int kRows = Lab5Table::kRows;
constexpr int kResponse = 6;

// A fixed-size array indexed from Low to High; every access checks its index (201).
template <class T, int Low, int High>
class IndexedArray {
 public:
  T& at(std::int32_t index, std::source_location where = std::source_location::current()) {
    check_range(index, RangeBounds{Low, High}, where);
    return items_[static_cast<std::size_t>(index - Low)];
  }

 private:
  std::array<T, static_cast<std::size_t>(High - Low + 1)> items_{};
};

// The working state of one call. Every real item is a Float48, rounded on every store.
struct Lab5State {
  std::bitset<256> used_factors;
  std::uint8_t idle_count = 0;
  IndexedArray<std::uint8_t, 1, 4> factor_order;
  std::uint8_t collinear_factor = 0;
  IndexedArray<Float48, 1, 6> column_low;    // a uniform column's low end; |least cell| otherwise
  IndexedArray<Float48, 1, 6> column_width;  // a uniform column's width
  IndexedArray<Float48, 1, 6> column_mean;
  IndexedArray<Float48, 1, 6> column_variance;
  IndexedArray<Float48, 0, 6> coef;  // index 0: the response's shift; factors: their slopes
  Float48 noise_scale;
  bool noise_positive = false;
};

Float48 store(Extended x, std::source_location where = std::source_location::current()) {
  return Float48::from_extended(x, where);
}

Extended load(Float48 v) { return v.to_extended(); }

// The decimal constants of the collinear factor's attempts (a function template below), each
// evaluated here once at compile time: clang 14 (the WebAssembly build's) leaves a consteval
// call inside a function template to run time, where it cannot run.
constexpr Extended kSlopeWidth = 1.6_ext;
constexpr Extended kSlopeLow = 0.4_ext;
constexpr Extended kCorrWidth = 0.3_ext;
constexpr Extended kCorrHigh = 0.8_ext;

// Exact: a stored value negated is a stored value.
Float48 negated(Float48 v) { return Float48::from_extended(-v.to_extended()); }

// An integer that goes into an unsigned 8-bit variable: tested against 0..255 (201).
std::uint8_t to_byte(std::int32_t value,
                     std::source_location where = std::source_location::current()) {
  return static_cast<std::uint8_t>(check_range(value, kByteRange, where));
}

// The least cell of column `col`. Each cell converts to Extended exactly, so comparing the
// converted cells is comparing the integers, and the Float48 that holds the least one holds it
// exactly: found in integers, with no rounding and no flag to raise.
std::int32_t least_cell(const Lab5Table& table, std::int32_t col) {
  std::int32_t least = table.at(1, col);
  for (std::int32_t i = 2; i <= kRows; ++i) least = std::min(least, table.at(i, col));
  return least;
}

// A cell plus a shift that is a whole number (an exact integer Float48 below 2^33 in
// magnitude), chopped: the Extended sum of two such integers is exact, so chopping it gives
// the integer sum whenever that lies in the 32-bit range. Outside it, the Extended operations
// run as written and end the run as they do (207).
std::int32_t shifted_cell(std::int32_t value, std::int64_t whole_shift, Float48 shift,
                          std::source_location where = std::source_location::current()) {
  const std::int64_t sum = whole_shift + value;
  if (sum >= INT32_MIN && sum <= INT32_MAX) [[likely]] {
    return static_cast<std::int32_t>(sum);
  }
  return trunc_int32(load(shift) + static_cast<Extended>(value), where);
}

// The moments of column `column`, into column_mean and column_variance at that index.
ColumnMoments column_moments(Lab5State& s, std::int32_t column) {
  return ColumnMoments(s.column_mean.at(column), s.column_variance.at(column));
}

// The number of active factors, 4 - idle_count, formed with the 16-bit overflow test.
std::uint8_t active_count(const Lab5State& s) {
  return to_byte(sub_i16(4, static_cast<std::int16_t>(s.idle_count)));
}

// Fills positions first..last of factor_order. A number already drawn is drawn again for the
// same position, one random_below(5) each time.
template <bool kTraced>
void draw_factors(RandomSource& source, Lab5State& s, std::int32_t first, std::int32_t last,
                  Lab5Trace* trace) {
  for (std::int32_t j = first; j <= last; ++j) {
    std::uint8_t& factor = s.factor_order.at(j);
    for (;;) {
      factor = to_byte(add_u16(source.random_below(5), 1));
      if (!s.used_factors.test(factor)) break;
      if constexpr (kTraced) ++trace->redrawn_factors;
    }
    s.used_factors.set(factor);
  }
}

// Column f: 50 uniform integers from column_low[f] up to column_low[f] + column_width[f].
void fill_uniform_column(RandomSource& source, Lab5State& s, Lab5Table& table, std::int32_t f) {
  Float48& low = s.column_low.at(f);
  Float48& width = s.column_width.at(f);
  low = Float48::from_int32(add_u16(source.random_below(191), 10));
  width = store((load(low) * 20.0L) + ((source.random_real() * 10.0L) * load(low)));
  ColumnMoments moments = column_moments(s, f);
  const ChopOperand low_operand(low);
  const ChopOperand width_operand(width);
  for (std::int32_t i = 1; i <= kRows; ++i) {
    std::int32_t& value = table.at(i, f);
    value = chop_uniform_cell<kScreenedChops>(low_operand, source.random_real_numerator(),
                                              width_operand);
    moments.add(value);
  }
  moments.finish();
}

// What one attempt of the collinear column forms, each in a Float48 of its own.
struct CollinearAttempt {
  Float48 target;          // the drawn target correlation, with the slope's sign
  Float48 noise_variance;  // the noise variance that makes the correlation the target
  Float48 noise_scale;     // its square root, when it is positive
  Float48 cross_sum;       // the sum of the products of the shifted column and x1
  Float48 correlation;     // the sample correlation of the shifted column and x1
  Float48 shift;           // added to every cell: random_below(100) + 10 + |least cell|
};

// The attempt's trace record, if one is kept for it, with the stream's position at its start.
template <bool kTraced>
Lab5Attempt* start_attempt_record(RandomSource& source, Lab5Trace* trace) {
  Lab5Attempt* record = nullptr;
  if constexpr (kTraced) {
    if (trace->attempts < Lab5Trace::kRecordedAttempts) {
      record = &trace->attempt[static_cast<std::size_t>(trace->attempts)];
      record->start_state = source.state();
      record->real_draws = source.real_draws();
      record->below_draws = source.below_draws();
    }
    ++trace->attempts;
  }
  return record;
}

// An attempt whose noise variance is positive: the noise added to the noise-free cells of
// column y, the column shifted to be positive, and its correlation with x1.
template <bool kTraced>
void add_collinear_noise(RandomSource& source, Lab5State& s, Lab5Table& table, std::int32_t x1,
                         std::int32_t y, const ChopOperand& slope, CollinearAttempt& attempt,
                         Lab5Attempt* record) {
  Float48& low = s.column_low.at(y);
  const Float48& mean_y = s.column_mean.at(y);
  const Float48& variance_y = s.column_variance.at(y);
  const Float48& mean_x1 = s.column_mean.at(x1);
  const Float48& variance_x1 = s.column_variance.at(x1);

  attempt.noise_scale = store(sqrt_extended(load(attempt.noise_variance)));
  // The 50 deviates follow one another with no other draw between them.
  std::uint64_t sums[kRows];
  draw_deviate_sums(source, kRows, sums);
  const ChopOperand scale_operand(attempt.noise_scale);
  for (std::int32_t i = 1; i <= kRows; ++i) {
    table.at(i, y) =
        chop_noisy_cell<kScreenedChops>(sums[i - 1], scale_operand, slope, table.at(i, x1));
  }

  low = Float48::from_int32(least_cell(table, y));
  if constexpr (kTraced) {
    if (record) record->least_value = trunc_int32(load(low));
  }
  // A least value of 0 or more stays as it is, so it enters the shift unchanged.
  if (load(low) < 0.0L) low = negated(low);
  const std::uint16_t shift_draw = source.random_below(100);
  attempt.shift = store(static_cast<Extended>(add_u16(shift_draw, 10)) + load(low));
  const auto whole_shift = static_cast<std::int64_t>(load(attempt.shift));  // exact

  ColumnMoments shifted = column_moments(s, y);
  RoundedRunningSum cross;
  std::int32_t largest = 0;
  for (std::int32_t i = 1; i <= kRows; ++i) {
    std::int32_t& value = table.at(i, y);
    value = shifted_cell(value, whole_shift, attempt.shift);
    shifted.add(value);
    cross.add(mul_i32(value, table.at(i, x1)));
    if constexpr (kTraced) {
      if (value > largest) largest = value;
    }
  }
  shifted.finish();
  attempt.cross_sum = cross.stored();
  attempt.correlation = store(((load(attempt.cross_sum) / 50.0L) - (load(mean_y) * load(mean_x1))) /
                              sqrt_extended(load(variance_y) * load(variance_x1)));

  if constexpr (kTraced) {
    if (record) {
      record->noise_positive = true;
      record->noise_scale = attempt.noise_scale;
      record->shift_draw = shift_draw;
      record->shift = attempt.shift;
      record->largest_cell = largest;
      record->correlation = attempt.correlation;
    }
  }
}

// The collinear column y from column x1 = factor_order[1]: y = slope * x1 + noise, shifted to be
// positive. Accepts an attempt whose noise variance was positive and whose sample correlation
// with x1 lies strictly inside 0.5..0.8 in magnitude. Each attempt draws the slope, its sign and
// the target correlation (3 r); only when the noise variance is positive does it draw 50
// deviates and the random_below(100) of the shift.
template <bool kTraced>
void build_collinear_column(RandomSource& source, Lab5State& s, Lab5Table& table,
                            Lab5Trace* trace) {
  const std::int32_t x1 = s.factor_order.at(1);
  const std::int32_t y = s.collinear_factor;
  Float48& slope = s.coef.at(y);
  const Float48& variance_y = s.column_variance.at(y);

  bool accepted;
  do {
    Lab5Attempt* record = start_attempt_record<kTraced>(source, trace);
    CollinearAttempt attempt;

    slope = store((source.random_real() * kSlopeWidth) + kSlopeLow);
    if (source.random_real() < 0.5L) slope = negated(slope);
    attempt.target = store((source.random_real() * kCorrWidth) + 0.5L);
    if (load(slope) < 0.0L) attempt.target = negated(attempt.target);

    // Noise-free pass: its variance sets the noise variance.
    const ChopOperand slope_operand(slope);
    ColumnMoments clean = column_moments(s, y);
    for (std::int32_t i = 1; i <= kRows; ++i) {
      std::int32_t& value = table.at(i, y);
      value = chop_sloped_cell<kScreenedChops>(slope_operand, table.at(i, x1));
      clean.add(value);
    }
    clean.finish();

    // var(slope * x1 + noise) = var / target^2 makes the correlation the target.
    const Extended q = load(slope) / load(attempt.target);
    attempt.noise_variance = store((q * q) * load(variance_y));
    attempt.noise_variance = store(load(attempt.noise_variance) - load(variance_y));
    if constexpr (kTraced) {
      if (record) {
        record->slope = slope;
        record->target = attempt.target;
        record->first_pass_row1 = table.at(1, y);
        record->noise_variance = attempt.noise_variance;
      }
    }

    s.noise_positive = load(attempt.noise_variance) > 0.0L;
    if (s.noise_positive) {
      add_collinear_noise<kTraced>(source, s, table, x1, y, slope_operand, attempt, record);
    }
    check_fp();
    if constexpr (kTraced) {
      if (record) {
        record->real_draws = source.real_draws() - record->real_draws;
        record->below_draws = source.below_draws() - record->below_draws;
      }
    }
    // Without noise the attempt is rejected whatever the target.
    const Extended magnitude = abs_extended(load(attempt.correlation));
    accepted = s.noise_positive && magnitude > 0.5L && magnitude < kCorrHigh;
  } while (!accepted);
}

// The response: per row, for each active factor in drawing order, the partial value plus
// coef[f] times the factor's cell plus a scaled deviate, chopped toward zero after every factor;
// then the column is shifted so that its least value is random_below(100) + 10 or more.
template <bool kTraced>
void build_response(RandomSource& source, Lab5State& s, Lab5Table& table, Lab5Trace* trace) {
  s.noise_scale = store((source.random_real() * 5.0L) + 5.0L);
  // The deviates of all rows and factors follow one another with no other draw between them.
  std::uint64_t sums[kRows * 3];
  draw_deviate_sums(source, kRows * active_count(s), sums);
  const std::uint64_t* next_sum = sums;
  const ChopOperand scale_operand(s.noise_scale);
  const std::int32_t active_factors = active_count(s);
  std::array<std::int32_t, 3> factor{};
  std::array<ChopOperand, 3> coef_operand;
  for (std::int32_t j = 1; j <= active_factors; ++j) {
    const auto index = static_cast<std::size_t>(j - 1);
    factor[index] = s.factor_order.at(j);
    coef_operand[index] = ChopOperand(s.coef.at(factor[index]));
  }
  for (std::int32_t i = 1; i <= kRows; ++i) {
    // The cell's value after each factor, held here and stored once the row is complete.
    std::int32_t value = 0;
    for (std::int32_t j = 1; j <= active_factors; ++j) {
      const auto index = static_cast<std::size_t>(j - 1);
      const std::uint64_t sum = *next_sum++;
      value = chop_response_step<kScreenedChops>(value, coef_operand[index],
                                                 table.at(i, factor[index]), sum, scale_operand);
      if constexpr (kTraced) {
        if (i == 1) {
          trace->response_row1_steps[static_cast<std::size_t>(j - 1)] = value;
          trace->response_row1_deviates[static_cast<std::size_t>(j - 1)] =
              Float48::from_extended(centred_deviate(sum));
        }
      }
    }
    table.at(i, kResponse) = value;
  }

  Float48& low = s.column_low.at(kResponse);
  low = Float48::from_int32(least_cell(table, kResponse));
  if constexpr (kTraced) trace->response_least = trunc_int32(load(low));
  // Unlike the collinear column, a least value above 0 is not added to the shift.
  if (load(low) > 0.0L) {
    low = Float48();
  } else {
    low = negated(low);
  }
  const std::uint16_t shift_draw = source.random_below(100);
  if constexpr (kTraced) trace->response_shift_draw = shift_draw;
  Float48& shift = s.coef.at(0);
  shift = store(static_cast<Extended>(add_u16(shift_draw, 10)) + load(low));
  const auto whole_shift = static_cast<std::int64_t>(load(shift));  // exact
  for (std::int32_t i = 1; i <= kRows; ++i) {
    std::int32_t& value = table.at(i, kResponse);
    value = shifted_cell(value, whole_shift, shift);
  }
}

template <bool kTraced>
void generate(RandomSource& source, Lab5Table& table, Lab5Trace* trace) {
  Lab5State s;
  if constexpr (kTraced) {
    *trace = Lab5Trace{};
    trace->start_state = source.state();
    trace->real_draws_to_collinear = source.real_draws();
    trace->below_draws_to_collinear = source.below_draws();
  }

  // Roles: the first active_count drawn factors are active, the rest idle; the factor not drawn
  // is the collinear one (the four drawn numbers and it sum to 15).
  s.used_factors.reset();
  s.idle_count = to_byte(add_u16(source.random_below(2), 1));
  draw_factors<kTraced>(source, s, 1, active_count(s), trace);
  draw_factors<kTraced>(source, s, to_byte(sub_i16(5, static_cast<std::int16_t>(s.idle_count))), 4,
                        trace);
  std::int16_t rest = 15;
  for (std::int32_t j = 1; j <= 4; ++j) rest = sub_i16(rest, s.factor_order.at(j));
  s.collinear_factor = to_byte(rest);

  for (std::int32_t k = 1; k <= 4; ++k) fill_uniform_column(source, s, table, s.factor_order.at(k));

  build_collinear_column<kTraced>(source, s, table, trace);
  if constexpr (kTraced) {
    trace->real_draws_to_collinear = source.real_draws() - trace->real_draws_to_collinear;
    trace->below_draws_to_collinear = source.below_draws() - trace->below_draws_to_collinear;
  }

  const std::int32_t active = active_count(s);
  for (std::int32_t j = 1; j <= active; ++j) {
    Float48& coefficient = s.coef.at(s.factor_order.at(j));
    coefficient = store((source.random_real() * 6.0L) + 1.0L);
    if (source.random_real() < 0.5L) coefficient = negated(coefficient);
  }

  build_response<kTraced>(source, s, table, trace);
  check_fp();

  if constexpr (kTraced) {
    trace->idle_count = s.idle_count;
    for (std::int32_t j = 1; j <= 4; ++j) {
      trace->factor_order[static_cast<std::size_t>(j - 1)] = s.factor_order.at(j);
    }
    trace->collinear_factor = s.collinear_factor;
    for (std::int32_t c = 1; c <= 6; ++c) {
      const auto index = static_cast<std::size_t>(c);
      trace->column_low[index] = s.column_low.at(c);
      trace->column_mean[index] = s.column_mean.at(c);
      trace->column_variance[index] = s.column_variance.at(c);
    }
    for (std::int32_t c = 0; c <= 6; ++c) trace->coef[static_cast<std::size_t>(c)] = s.coef.at(c);
    trace->noise_scale = s.noise_scale;
  }
}

}  // namespace

void generate_lab5_table(RandomSource& source, Lab5Table& table) {
  generate<false>(source, table, nullptr);
}

void generate_lab5_table(RandomSource& source, Lab5Table& table, Lab5Trace& trace) {
  generate<true>(source, table, &trace);
}

}  // namespace lab
