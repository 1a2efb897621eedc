#include "lab1/screen.h"

#include <array>
#include <cmath>

#include "common/normal_deviate.h"
#include "common/target_clones.h"
#include "common/random_source.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace lab::lab1_detail {
namespace {

// Whole numbers below 2^24 in magnitude: every sum the screen forms of 30 of them, of their
// squares or of their products (times 30) stays below 2^63, exact in 64-bit integers.
constexpr double kWholeLimit = 0x1p24;

// The most a variance may cancel ((sum of squares / 30) / variance) for the screen to trust
// its bounds; a column of the programs stays below about 100.
constexpr double kRatioLimit = 0x1p16;

// The bound of a correlation interval, per unit of its terms. An exact correlation lies within
// 2^-60 (1 + A + ratio_p + ratio_q) of the real one and its double here within 2^-50 of it; the
// margin left over is at least 2^-49, beyond the distance of 0.3, 0.4, 0.6 or 0.7 from its
// nearest double (below 2^-54).
constexpr double kCorrelationUnit = 0x1p-48;

// The stream maps from an attempt's start to each of its three head draws and to the shift's
// draw, the 364th. The deviates' lanes start from the third head draw's state.
constexpr int kLanes = kDeviateLanes;  // the rows, padded to whole vectors
struct AttemptMaps {
  RandomSource::StepMap head[3];
  RandomSource::StepMap shift;
};
constexpr AttemptMaps make_attempt_maps() {
  AttemptMaps maps{};
  for (std::uint64_t k = 0; k < 3; ++k) maps.head[k] = RandomSource::step_map(k + 1);
  maps.shift = RandomSource::step_map(kAttemptDraws);
  return maps;
}
constexpr AttemptMaps kMaps = make_attempt_maps();

double real_draw(std::uint32_t state) {
  return static_cast<double>(RandomSource::real_numerator(state)) * 0x1p-32;
}

// The 30 deviates that follow `state`, the attempt's state after its head (and two more,
// unused), exact: a deviate is
// (k1 + ... + k12) / 2^32 - 6, which is the sum of the twelve states read as signed 32-bit
// numbers, over 2^32. Each state is split into its signed upper and its lower 16 bits, whose
// twelve-term sums fit 32-bit lanes, and the two sums meet exactly in a double (37 bits).
// Inlined into each build of the screen, for that build's vector unit.
#if defined(__wasm_simd128__)
// WebAssembly's vectors hold four lanes; sixteen lanes at a time are drawn side by side, their
// states and sums held in the engine's registers from one draw to the next (the plain loops
// below leave them in memory between draws there). The same integer steps and the same two
// double roundings as the plain loops.
[[gnu::always_inline]] inline void attempt_deviates(std::uint32_t state, double* deviate) {
  constexpr int kWidth = 4;  // lanes in a vector
  constexpr int kGroup = 4;  // vectors drawn side by side
  static_assert(kLanes % (kWidth * kGroup) == 0);
  const v128_t multiplier = wasm_u32x4_splat(RandomSource::kMultiplier);
  const v128_t increment = wasm_u32x4_splat(RandomSource::kIncrement);
  const v128_t start = wasm_u32x4_splat(state);
  const v128_t low_bits = wasm_u32x4_splat(0xFFFFu);
  const v128_t upper_scale = wasm_f64x2_splat(0x1p-16);
  const v128_t lower_scale = wasm_f64x2_splat(0x1p-32);
  for (int base = 0; base < kLanes; base += kWidth * kGroup) {
    v128_t lane[kGroup];
    v128_t upper[kGroup];
    v128_t lower[kGroup];
    for (int k = 0; k < kGroup; ++k) {
      const int first = base + (k * kWidth);
      lane[k] = wasm_i32x4_add(wasm_i32x4_mul(wasm_v128_load(&kDeviateLaneStarts.a[first]), start),
                               wasm_v128_load(&kDeviateLaneStarts.c[first]));
      upper[k] = wasm_i32x4_splat(0);
      lower[k] = wasm_i32x4_splat(0);
    }
    for (int draw = 0; draw < 12; ++draw) {
      for (int k = 0; k < kGroup; ++k) {
        lane[k] = wasm_i32x4_add(wasm_i32x4_mul(lane[k], multiplier), increment);
        upper[k] = wasm_i32x4_add(upper[k], wasm_i32x4_shr(lane[k], 16));
        lower[k] = wasm_i32x4_add(lower[k], wasm_v128_and(lane[k], low_bits));
      }
    }
    for (int k = 0; k < kGroup; ++k) {
      const int first = base + (k * kWidth);
      const v128_t upper_high = wasm_i32x4_shuffle(upper[k], upper[k], 2, 3, 2, 3);
      const v128_t lower_high = wasm_i32x4_shuffle(lower[k], lower[k], 2, 3, 2, 3);
      const v128_t low_half =
          wasm_f64x2_add(wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(upper[k]), upper_scale),
                         wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(lower[k]), lower_scale));
      const v128_t high_half =
          wasm_f64x2_add(wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(upper_high), upper_scale),
                         wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(lower_high), lower_scale));
      wasm_v128_store(&deviate[first], low_half);
      wasm_v128_store(&deviate[first + 2], high_half);
    }
  }
}
#else
[[gnu::always_inline]] inline void attempt_deviates(std::uint32_t state, double* deviate) {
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
    deviate[i] = (static_cast<double>(upper[i]) * 0x1p-16) +
                 (static_cast<double>(lower[i]) * 0x1p-32);
  }
}
#endif

}  // namespace

ScreenColumn screen_column(const Column& column) {
  ScreenColumn out;
  out.values = column;
  for (std::size_t i = 0; i < kRows; ++i) out.reals[i] = static_cast<double>(column[i]);
  std::int64_t sum_sq = 0;
  for (const std::int32_t value : column) {
    const double size = std::fabs(static_cast<double>(value));
    if (!(size < kWholeLimit)) return out;
    if (size > out.max_magnitude) out.max_magnitude = size;
    out.sum += value;
    sum_sq += std::int64_t{value} * value;
  }
  out.spread = (30 * sum_sq) - (out.sum * out.sum);
  if (out.spread <= 0) return out;  // a constant column: its correlations fail
  out.variance = static_cast<double>(out.spread) / 900.0;
  out.ratio = (30.0 * static_cast<double>(sum_sq)) / static_cast<double>(out.spread);
  out.usable = out.ratio <= kRatioLimit;
  return out;
}

// The exact attempt stores each of these steps in a Float48 (relative error 2^-40):
//   slope := (u1 * 4.6) + 0.4, negated when u2 < 0.5; target t := (u3 * width) + low
//   noise variance := (slope / t)^2 var(source) - var(slope * source)
//   noise_sd := sqrt(noise variance)
// Here the slope is formed in doubles, within 2^-39.9 of the stored one, and t within 2^-52.
// The two terms of the noise variance are close: the first is 1 / (1 - t^2) times their
// difference, which multiplies their errors. var(source) in Extended is within ratio * 2^-62
// of the real variance, and var(slope * source) within ratio * 2^-58 of slope^2 times it, so
// with ratio <= 2^16 the exact noise_sd lies within (1 + amplification) 2^-38 of the real one,
// and this one within (1 + amplification) 2^-39. The bound used, (1 + amplification) 2^-32,
// leaves a factor above 40.
//
// From there each element is (deviate * noise_sd) + (slope * source) with |deviate| <= 6; the
// least of them is stored, the shift ((u * 100) + 10) + |least| is stored, and an element is
// shift + noisy, chopped. Every value on the way is below `bound` in magnitude, so the
// difference of an element from the exact one is at most 12 sd_error (six from the element,
// six through the least) plus some ten errors of at most 2^-40 of `bound` (the slope, twice,
// the two stores, the roundings), which bound * 2^-36 covers.
LAB_TARGET_CLONES("arch=x86-64-v4", "avx2", "default")
bool screen_column_values(std::uint32_t start, const ScreenColumn& source,
                          const ScreenColumn& other, ScreenBand band, ScreenedColumn& out) {
  if (!source.usable) return false;
  double slope = (real_draw(kMaps.head[0](start)) * 4.6) + 0.4;
  const bool negative = RandomSource::real_numerator(kMaps.head[1](start)) < 0x80000000u;
  const std::uint32_t after_head = kMaps.head[2](start);
  double t = (real_draw(after_head) * band.width) + band.low;
  if (negative) {
    slope = -slope;
    t = -t;
  }
  const double t2 = t * t;
  // A target near 0 or 1 would divide by (nearly) zero or cancel the noise variance away.
  if (!(t2 > 0x1p-20 && t2 < 1.0 - 0x1p-20)) return false;
  // One division: amplification = 1 / (1 - t^2), and (1 / t^2) - 1 = (1 - t^2) / t^2.
  const double rest = 1.0 - t2;
  const double inverse = 1.0 / (t2 * rest);
  const double amplification = t2 * inverse;
  const double sd = std::fabs(slope) * std::sqrt(source.variance * (rest * (rest * inverse)));
  const double sd_error = sd * 0x1p-32 * (1.0 + amplification);
  const double bound = 110.0 + (2.0 * ((6.0 * sd) + (std::fabs(slope) * source.max_magnitude)));
  if (!(bound < kWholeLimit)) return false;

  double deviate[kLanes];
  attempt_deviates(after_head, deviate);
  double noisy[kLanes];
  for (int i = 0; i < kRows; ++i) {
    noisy[i] = (deviate[i] * sd) + (slope * source.reals[static_cast<std::size_t>(i)]);
  }
  for (int i = kRows; i < kLanes; ++i) noisy[i] = bound;  // the padding, above every element
  double lane_least[4] = {bound, bound, bound, bound};
  for (int i = 0; i < kLanes; i += 4) {
    for (int j = 0; j < 4; ++j) {
      lane_least[j] = noisy[i + j] < lane_least[j] ? noisy[i + j] : lane_least[j];
    }
  }
  double least = lane_least[0];
  for (const double candidate : lane_least) least = candidate < least ? candidate : least;
  const double shift = ((real_draw(kMaps.shift(start)) * 100.0) + 10.0) + std::fabs(least);
  const double tolerance = (12.0 * sd_error) + (bound * 0x1p-36);

  // An element is known when no whole number lies within the tolerance of it; it is at least
  // 10, so chopping it is its floor.
  int unknown = 0;
  int first_chopped = 0;
#if defined(__wasm_simd128__)
  // WebAssembly: two elements at a time, chopped to whole doubles and to 32-bit numbers in
  // vectors (the plain loop below converts one element at a time there); the same values.
  {
    const v128_t shift_v = wasm_f64x2_splat(shift);
    const v128_t tolerance_v = wasm_f64x2_splat(tolerance);
    const v128_t one = wasm_f64x2_splat(1.0);
    v128_t unknown_v = wasm_i64x2_splat(0);
    for (; first_chopped + 2 <= kRows; first_chopped += 2) {
      const v128_t value = wasm_f64x2_add(shift_v, wasm_v128_load(&noisy[first_chopped]));
      const v128_t below = wasm_f64x2_sub(value, wasm_f64x2_trunc(value));
      unknown_v = wasm_v128_or(unknown_v,
                               wasm_v128_or(wasm_f64x2_le(below, tolerance_v),
                                            wasm_f64x2_le(wasm_f64x2_sub(one, below), tolerance_v)));
      wasm_v128_store64_lane(&out.values[static_cast<std::size_t>(first_chopped)],
                             wasm_i32x4_trunc_sat_f64x2_zero(value), 0);
    }
    unknown = wasm_v128_any_true(unknown_v) ? 1 : 0;
  }
#endif
  for (int i = first_chopped; i < kRows; ++i) {
    const double value = shift + noisy[i];
    const auto whole = static_cast<std::int32_t>(value);  // 0 < value < bound
    const double below = value - static_cast<double>(whole);
    unknown += (below <= tolerance) | ((1.0 - below) <= tolerance);
    out.values[static_cast<std::size_t>(i)] = whole;
  }
  // The sums of whole numbers below 2^24, of their squares and of their products with the other
  // columns' elements, all below 2^53.
  std::int64_t sum = 0;
  std::int64_t sum_sq = 0;
  std::int64_t cross_source = 0;
  std::int64_t cross_other = 0;
  std::size_t first_plain = 0;
#if defined(__wasm_simd128__)
  // WebAssembly: four products at a time, each 32 by 32 to 64 bits in one step (the plain loop
  // below is left with full 64-bit multiplications there); the sum fits 32 bits.
  {
    v128_t sum_v = wasm_i32x4_splat(0);
    v128_t sum_sq_v = wasm_i64x2_splat(0);
    v128_t cross_source_v = wasm_i64x2_splat(0);
    v128_t cross_other_v = wasm_i64x2_splat(0);
    for (; first_plain + 4 <= kRows; first_plain += 4) {
      const v128_t whole = wasm_v128_load(&out.values[first_plain]);
      const v128_t s = wasm_v128_load(&source.values[first_plain]);
      const v128_t o = wasm_v128_load(&other.values[first_plain]);
      sum_v = wasm_i32x4_add(sum_v, whole);
      sum_sq_v = wasm_i64x2_add(sum_sq_v, wasm_i64x2_add(wasm_i64x2_extmul_low_i32x4(whole, whole),
                                                         wasm_i64x2_extmul_high_i32x4(whole, whole)));
      cross_source_v = wasm_i64x2_add(cross_source_v,
                                      wasm_i64x2_add(wasm_i64x2_extmul_low_i32x4(whole, s),
                                                     wasm_i64x2_extmul_high_i32x4(whole, s)));
      cross_other_v = wasm_i64x2_add(cross_other_v,
                                     wasm_i64x2_add(wasm_i64x2_extmul_low_i32x4(whole, o),
                                                    wasm_i64x2_extmul_high_i32x4(whole, o)));
    }
    sum = std::int64_t{wasm_i32x4_extract_lane(sum_v, 0)} + wasm_i32x4_extract_lane(sum_v, 1) +
          wasm_i32x4_extract_lane(sum_v, 2) + wasm_i32x4_extract_lane(sum_v, 3);
    sum_sq = wasm_i64x2_extract_lane(sum_sq_v, 0) + wasm_i64x2_extract_lane(sum_sq_v, 1);
    cross_source = wasm_i64x2_extract_lane(cross_source_v, 0) +
                   wasm_i64x2_extract_lane(cross_source_v, 1);
    cross_other =
        wasm_i64x2_extract_lane(cross_other_v, 0) + wasm_i64x2_extract_lane(cross_other_v, 1);
  }
#endif
  for (std::size_t i = first_plain; i < kRows; ++i) {
    const std::int64_t whole = out.values[i];
    sum += whole;
    sum_sq += whole * whole;
    cross_source += whole * source.values[i];
    cross_other += whole * other.values[i];
  }
  out.sum = sum;
  out.sum_sq = sum_sq;
  out.cross_source = cross_source;
  out.cross_other = cross_other;
  return unknown == 0;
}

// The exact attempt forms mean = sum / 30 and variance = (sum of squares / 30) - mean^2 of each
// column, then ((cross / 30) - mean_p mean_q) / sqrt(var_p var_q), each step rounded to 64 bits,
// the sums exact. The real value of that expression is
//   (30 cross - sum_p sum_q) / sqrt(spread_p spread_q),
// formed here from exact integers with a few double roundings. The exact one differs from it
// by at most 2^-60 (1 + A + ratio_p + ratio_q), where A = (30 |cross| + |sum_p sum_q|) /
// sqrt(spread_p spread_q) measures the cancellation of the covariance.
bool correlation_interval(const ScreenColumn& p, std::int64_t cross, const ScreenedColumn& q,
                          Interval& out) {
  if (!p.usable) return false;
  const std::int64_t spread_q = (30 * q.sum_sq) - (q.sum * q.sum);
  if (spread_q <= 0) return false;
  // One division for all three quotients: 1 / spread_q is spread_p / root^2.
  const double spread_p = static_cast<double>(p.spread);
  const double inverse_root = 1.0 / std::sqrt(spread_p * static_cast<double>(spread_q));
  const double ratio_q =
      (30.0 * static_cast<double>(q.sum_sq)) * (spread_p * (inverse_root * inverse_root));
  if (!(ratio_q <= kRatioLimit)) return false;
  const std::int64_t sums = p.sum * q.sum;
  const double r = static_cast<double>((30 * cross) - sums) * inverse_root;
  const double cancellation =
      ((30.0 * std::fabs(static_cast<double>(cross))) + std::fabs(static_cast<double>(sums))) *
      inverse_root;
  const double margin = kCorrelationUnit * (1.0 + cancellation + p.ratio + ratio_q);
  out = Interval{r - margin, r + margin};
  return true;
}

// Rejected unless |r_xy| > 0.7: certain when the whole interval lies strictly inside.
bool y_screened_out(std::uint32_t start, const ScreenColumn& x, ScreenBand band) {
  ScreenedColumn y;
  Interval r_xy;
  return screen_column_values(start, x, x, band, y) &&
         correlation_interval(x, y.cross_source, y, r_xy) && r_xy.high < 0.7 && r_xy.low > -0.7;
}

// Rejected unless 0.4 < |r_yz| < 0.6 and |r_xz| <= 0.3. The exact attempt forms r_xz only when
// r_yz is in its band, so a rejection by r_xz needs x's screen column usable (its variance far
// from zero) as well.
bool z_screened_out(std::uint32_t start, const ScreenColumn& y, const ScreenColumn& x,
                    ScreenBand band) {
  ScreenedColumn z;
  Interval r_yz;
  if (!screen_column_values(start, y, x, band, z) ||
      !correlation_interval(y, z.cross_source, z, r_yz)) {
    return false;
  }
  const bool below_band = r_yz.high < 0.4 && r_yz.low > -0.4;
  const bool above_band = r_yz.low > 0.6 || r_yz.high < -0.6;
  if (below_band || above_band) return true;
  Interval r_xz;
  return correlation_interval(x, z.cross_other, z, r_xz) && (r_xz.low > 0.3 || r_xz.high < -0.3);
}

}  // namespace lab::lab1_detail
