#include "lab1/generator.h"

#include <source_location>

#include "common/attempt_runner.h"
#include "common/checks.h"
#include "common/normal_deviate.h"
#include "lab1/screen.h"

namespace lab {
namespace lab1_detail {
namespace {

Float48 store(Extended x, std::source_location where = std::source_location::current()) {
  return Float48::from_extended(x, where);
}

Extended magnitude(Extended x) { return x < 0.0L ? -x : x; }

Extended whole(std::int32_t value) { return static_cast<Extended>(value); }

// Mean and variance of the column whose element in row i + 1 is element(i), summed in row
// order: mean = sum / 30, variance = (sum of squares / 30) - mean^2.
template <class Element>
ColumnStatistics statistics_of(Element element) {
  Extended sum = 0.0L;
  Extended sum_sq = 0.0L;
  for (int i = 0; i < kRows; ++i) {
    const Extended value = element(i);
    sum = sum + value;
    sum_sq = sum_sq + (value * value);
  }
  ColumnStatistics statistics;
  statistics.mean = sum / 30.0L;
  statistics.variance = (sum_sq / 30.0L) - (statistics.mean * statistics.mean);
  return statistics;
}

}  // namespace

// The statistics of the scaled copy slope * source. The slope has 40 significant bits, so each
// element is exact and, while the source's magnitudes stay below 2^19, so is every partial sum
// of the elements in row order (all are whole multiples of the slope's last unit, below 2^64
// of them): the sum is then slope * (sum of the source), one exact product. The squares round,
// and their sum is formed in row order as always.
ColumnStatistics scaled_statistics(Extended slope, const Column& source) {
  std::int64_t source_sum = 0;
  bool exact = true;
  for (const std::int32_t value : source) {
    source_sum += value;
    exact = exact && value < (1 << 19) && value > -(1 << 19);
  }
  if (!exact) return statistics_of([&](int i) { return slope * whole(source[i]); });
  Extended sum_sq = 0.0L;
  for (int i = 0; i < kRows; ++i) {
    const Extended value = slope * whole(source[i]);
    sum_sq = sum_sq + (value * value);
  }
  ColumnStatistics statistics;
  statistics.mean = (slope * static_cast<Extended>(source_sum)) / 30.0L;
  statistics.variance = (sum_sq / 30.0L) - (statistics.mean * statistics.mean);
  return statistics;
}

// Whole numbers below 2^26 in magnitude: their products stay below 2^52 and any sum of 30
// such products below 2^57, so every partial sum in row order is a whole number that Extended
// holds exactly; the sums in row order then equal the same sums formed in 64-bit integers.
bool exact_in_integers(const Column& column) {
  for (const std::int32_t value : column) {
    if (value >= (1 << 26) || value <= -(1 << 26)) return false;
  }
  return true;
}

ColumnStatistics column_statistics(const Column& column) {
  if (!exact_in_integers(column)) return statistics_of([&](int i) { return whole(column[i]); });
  std::int64_t sum = 0;
  std::int64_t sum_sq = 0;
  for (const std::int32_t value : column) {
    sum += value;
    sum_sq += std::int64_t{value} * value;
  }
  ColumnStatistics statistics;
  statistics.mean = static_cast<Extended>(sum) / 30.0L;
  statistics.variance =
      (static_cast<Extended>(sum_sq) / 30.0L) - (statistics.mean * statistics.mean);
  return statistics;
}

Extended sample_correlation(const Column& p, const ColumnStatistics& p_statistics, const Column& q,
                            const ColumnStatistics& q_statistics) {
  Extended cross = 0.0L;
  if (exact_in_integers(p) && exact_in_integers(q)) {
    std::int64_t sum = 0;
    for (int i = 0; i < kRows; ++i) sum += std::int64_t{p[i]} * q[i];
    cross = static_cast<Extended>(sum);
  } else {
    for (int i = 0; i < kRows; ++i) cross = cross + (whole(p[i]) * whole(q[i]));
  }
  return ((cross / 30.0L) - (p_statistics.mean * q_statistics.mean)) /
         sqrt_extended(p_statistics.variance * q_statistics.variance);
}

AttemptHead draw_attempt_head(RandomSource& draws, TargetBand band) {
  AttemptHead head;
  head.slope = store((draws.random_real() * 4.6_ext) + 0.4_ext);
  if (draws.random_real() < 0.5L) head.slope = store(-head.slope.to_extended());
  head.target_r = (draws.random_real() * band.width) + band.low;
  if (head.slope.to_extended() < 0.0L) head.target_r = -head.target_r;
  return head;
}

// The noise is sized so that the correlation with the source would come out near target_r:
// noise_sd^2 = (slope / target_r)^2 var(source) - var(scaled copy), where the scaled copy's
// variance is close to slope^2 var(source). The shift then lifts the least noisy value to
// between 10 and 110 when it was negative, and adds itself in full when it was positive.
//
// The scaled and the noisy columns are not kept: each of their elements is formed again where
// it is read, by the same operations on the same operands, so it is the same Extended value.
CorrelatedColumn build_correlated_column(std::uint32_t start, const Column& source,
                                         const ColumnStatistics& source_statistics,
                                         TargetBand band) {
  RandomSource draws(start);
  CorrelatedColumn out;

  const AttemptHead head = draw_attempt_head(draws, band);
  out.slope = head.slope;
  out.target_r = head.target_r;
  const Extended slope = out.slope.to_extended();

  const auto scaled = [&](int i) { return slope * whole(source[i]); };
  const Extended scaled_variance = scaled_statistics(slope, source).variance;

  const Extended q = slope / out.target_r;
  Float48 noise_sd = store((q * q) * source_statistics.variance);
  noise_sd = store(noise_sd.to_extended() - scaled_variance);
  noise_sd = store(sqrt_extended(noise_sd.to_extended()));

  // Each deviate is the exact value of its twelve-draw sum, as its Float48 store would hold it.
  std::array<std::uint64_t, kRows> sums;
  RandomSource tail(deviate_sums(draws.state(), kRows, sums.data()));
  const Extended sd = noise_sd.to_extended();
  const auto noisy = [&](int i) { return (centred_deviate(sums[i]) * sd) + scaled(i); };

  Float48 col_min = stored_minimum(noisy);
  out.noisy_min = col_min;
  if (col_min.to_extended() < 0.0L) col_min = store(-col_min.to_extended());

  const Float48 shift = store(((tail.random_real() * 100.0L) + 10.0L) + col_min.to_extended());
  for (int i = 0; i < kRows; ++i) out.values[i] = trunc_int32(shift.to_extended() + noisy(i));
  out.statistics = column_statistics(out.values);
  out.correlation = sample_correlation(source, source_statistics, out.values, out.statistics);
  return out;
}

// The stream state at which attempt `index` of a stage starts: 364 * index draws after `start`.
// A thread mostly takes attempts in runs of consecutive indices, so its cursor keeps the last
// one it found (the stage's start and the state, in its word) and steps from there by one
// fixed jump instead of jumping from the stage's start.
std::uint32_t attempt_start(std::uint32_t start, std::uint64_t index, AttemptCursor& cursor) {
  static constexpr RandomSource::StepMap kNextAttempt = RandomSource::step_map(kAttemptDraws);
  const auto last_start = static_cast<std::uint32_t>(cursor.word >> 32);
  const auto last_state = static_cast<std::uint32_t>(cursor.word);
  const std::uint32_t state = index != 0 && cursor.index == index - 1 && last_start == start
                                  ? kNextAttempt(last_state)
                                  : RandomSource::advance(start, kAttemptDraws * index);
  cursor.index = index;
  cursor.word = (static_cast<std::uint64_t>(start) << 32) | state;
  return state;
}

bool y_accepted(Extended r_xy) { return magnitude(r_xy) > 0.7_ext; }
bool z_in_band(Extended r_yz) { return magnitude(r_yz) < 0.6_ext && magnitude(r_yz) > 0.4_ext; }
bool z_independent_enough(Extended r_xz) { return magnitude(r_xz) <= 0.3_ext; }

}  // namespace lab1_detail

namespace {

using namespace lab1_detail;

// |r_xy| above which the z search is expected to be long (see below).
constexpr Extended kLongZSearchAt = 0.85_ext;
constexpr Extended kVeryLongZSearchAt = 0.97_ext;

std::uint8_t draw_column_number(RandomSource& source) {
  return static_cast<std::uint8_t>(check_range(add_u16(source.random_below(3), 1), kByteRange));
}

void write_column(Lab1Table& table, std::uint8_t col, const Column& values) {
  for (int i = 0; i < kRows; ++i) table.at(i + 1, col) = whole(values[i]);
}

// Attempts from the stream's position until `accept` takes one; each consumes its draws
// whatever the outcome, and the stream ends after the accepted one. Attempt i starts
// 364 * i draws after the first, so the attempts run side by side on the shared runner; the
// first `serial_prefix` run on this thread alone, for a stage that mostly accepts at once, and
// the workers join at once when the search is expected to be long. An attempt that `screened_out`
// settles as rejected is not built.
template <class Screen, class Accept>
CorrelatedColumn attempt_until(RandomSource& source, const Column& from,
                               const ColumnStatistics& from_statistics, TargetBand band,
                               Screen screened_out, Accept accept, std::uint64_t serial_prefix,
                               SearchLength expected, std::uint64_t& attempts) {
  // The attempt owns copies of what it reads: a worker may finish it after this call is over.
  const std::uint32_t start = source.state();
  const auto attempt = [start, from, from_statistics, band, screened_out, accept](
                           std::uint64_t index, CorrelatedColumn& out, AttemptCursor& cursor) {
    const std::uint32_t state = attempt_start(start, index, cursor);
    if (screened_out(state)) return false;
    out = build_correlated_column(state, from, from_statistics, band);
    return accept(out);
  };
  CorrelatedColumn accepted;
  const std::uint64_t index =
      AttemptRunner::shared().run(attempt, accepted, serial_prefix, expected);
  source.discard_draws(kAttemptDraws * (index + 1));
  attempts += index + 1;
  return accepted;
}

}  // namespace

void generate_lab1_table(RandomSource& source, Lab1Table& table) {
  Lab1Trace trace;
  generate_lab1_table(source, table, trace);
}

void generate_lab1_table(RandomSource& source, Lab1Table& table, Lab1Trace& trace) {
  trace = Lab1Trace{};
  for (int row = 1; row <= Lab1Table::kRows; ++row) {
    for (int col = 1; col <= Lab1Table::kCols; ++col) table.at(row, col) = 0.0L;
  }

  // Column roles: y is drawn again while it names x's column; z takes the one left.
  const std::uint8_t col_x = draw_column_number(source);
  std::uint8_t col_y = draw_column_number(source);
  while (col_y == col_x) col_y = draw_column_number(source);
  const auto col_z =
      static_cast<std::uint8_t>(check_range(sub_i16(sub_i16(6, col_x), col_y), kByteRange));
  trace.col_x = col_x;
  trace.col_y = col_y;
  trace.col_z = col_z;

  const Float48 base = Float48::from_int32(add_u16(source.random_below(171), 300));
  const Extended u = source.random_real();
  const Float48 spread = store((base.to_extended() * 2.0L) + ((u * 3.0L) * base.to_extended()));
  trace.base = base;

  Column x;
  for (int i = 0; i < kRows; ++i) {
    x[i] = trunc_int32(base.to_extended() + (source.random_real() * spread.to_extended()));
  }
  write_column(table, col_x, x);
  const ColumnStatistics x_statistics = column_statistics(x);

  const ScreenColumn x_screen = screen_column(x);
  const CorrelatedColumn y = attempt_until(
      source, x, x_statistics, kYBand,
      [x_screen](std::uint32_t start) {
        return y_screened_out(start, x_screen, screen_band(kYBand));
      },
      [](const CorrelatedColumn& candidate) { return y_accepted(candidate.correlation); }, 1,
      SearchLength::kShort, trace.y_attempts);
  write_column(table, col_y, y.values);

  // Stage 6 needs z correlated with y and hardly with x, which a stronger r_xy makes rarer: in
  // lab1gen 65535 (2026) the z searches of calls with |r_xy| below 0.85 end within 26 attempts
  // (the median), those above take from 30 to many thousands. Only the expected length of the
  // search follows from it, not its outcome.
  const Extended r_xy = magnitude(y.correlation);
  const SearchLength z_length = r_xy > kVeryLongZSearchAt ? SearchLength::kVeryLong
                                : r_xy > kLongZSearchAt   ? SearchLength::kLong
                                                          : SearchLength::kShort;
  const ScreenColumn y_screen = screen_column(y.values);
  const CorrelatedColumn z = attempt_until(
      source, y.values, y.statistics, kZBand,
      [y_screen, x_screen](std::uint32_t start) {
        return z_screened_out(start, y_screen, x_screen, screen_band(kZBand));
      },
      [x, x_statistics](const CorrelatedColumn& candidate) {
        return z_in_band(candidate.correlation) &&
               z_independent_enough(
                   sample_correlation(x, x_statistics, candidate.values, candidate.statistics));
      },
      0, z_length, trace.z_attempts);
  write_column(table, col_z, z.values);
}

}  // namespace lab
