#include "lab1/screen.h"

#include <array>
#include <cmath>

#include "common/normal_deviate.h"
#include "common/processor.h"
#include "common/random_source.h"
#include "screen_lanes.h"  // lanes/portable/ or lanes/wasm_simd/, as CMake picks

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
namespace {

// The attempt's slope and noise in doubles, with the bounds of the screen (above).
struct NoisePlan {
  double slope;
  double sd;        // the noise's standard deviation
  double sd_error;  // how far the exact one may lie from it
  double bound;     // above the magnitude of every value on the way to an element
};

// False when the target lies near 0 or 1 or the values may leave the whole-number range.
[[gnu::always_inline]] inline bool plan_noise(std::uint32_t start, std::uint32_t after_head,
                                              const ScreenColumn& source, ScreenBand band,
                                              NoisePlan& plan) {
  double slope = (real_draw(kMaps.head[0](start)) * 4.6) + 0.4;
  const bool negative = RandomSource::real_numerator(kMaps.head[1](start)) < 0x80000000u;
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
  plan.slope = slope;
  plan.sd = std::fabs(slope) * std::sqrt(source.variance * (rest * (rest * inverse)));
  plan.sd_error = plan.sd * 0x1p-32 * (1.0 + amplification);
  plan.bound = 110.0 + (2.0 * ((6.0 * plan.sd) + (std::fabs(slope) * source.max_magnitude)));
  return plan.bound < kWholeLimit;
}

// The noisy elements (deviate * sd) + (slope * source), the padding set above them all, and the
// shift ((u * 100) + 10) + |least of them|.
[[gnu::always_inline]] inline double noisy_elements(std::uint32_t start, const ScreenColumn& source,
                                                    const NoisePlan& plan, const double* deviate,
                                                    double* noisy) {
  for (int i = 0; i < kRows; ++i) {
    noisy[i] = (deviate[i] * plan.sd) + (plan.slope * source.reals[static_cast<std::size_t>(i)]);
  }
  for (int i = kRows; i < kLanes; ++i) noisy[i] = plan.bound;  // above every element
  double lane_least[4] = {plan.bound, plan.bound, plan.bound, plan.bound};
  for (int i = 0; i < kLanes; i += 4) {
    for (int j = 0; j < 4; ++j) {
      lane_least[j] = noisy[i + j] < lane_least[j] ? noisy[i + j] : lane_least[j];
    }
  }
  double least = lane_least[0];
  for (const double candidate : lane_least) least = candidate < least ? candidate : least;
  return ((real_draw(kMaps.shift(start)) * 100.0) + 10.0) + std::fabs(least);
}

// screen_column_values, inlined into one build per vector unit below.
[[gnu::always_inline]] inline bool screen_values(std::uint32_t start, const ScreenColumn& source,
                                                 const ScreenColumn& other, ScreenBand band,
                                                 ScreenedColumn& out) {
  if (!source.usable) return false;
  const std::uint32_t after_head = kMaps.head[2](start);
  NoisePlan plan;
  if (!plan_noise(start, after_head, source, band, plan)) return false;
  double deviate[kLanes];
  lanes::attempt_deviates(after_head, deviate);
  double noisy[kLanes];
  const double shift = noisy_elements(start, source, plan, deviate, noisy);
  const double tolerance = (12.0 * plan.sd_error) + (plan.bound * 0x1p-36);
  // An element is known when no whole number lies within the tolerance of it; it is at least
  // 10, so chopping it is its floor. The sums of whole numbers below 2^24, of their squares and
  // of their products with the other columns' elements, all lie below 2^53.
  const int unknown = lanes::chop_elements(shift, noisy, tolerance, out.values);
  lanes::column_sums(source.values, other.values, out);
  return unknown == 0;
}

using ScreenValues = bool (*)(std::uint32_t, const ScreenColumn&, const ScreenColumn&, ScreenBand,
                              ScreenedColumn&);

LAB_BUILD_FOR_X86_64_V4 bool screen_values_x86_64_v4(std::uint32_t start,
                                                     const ScreenColumn& source,
                                                     const ScreenColumn& other, ScreenBand band,
                                                     ScreenedColumn& out) {
  return screen_values(start, source, other, band, out);
}
LAB_BUILD_FOR_AVX2 bool screen_values_avx2(std::uint32_t start, const ScreenColumn& source,
                                           const ScreenColumn& other, ScreenBand band,
                                           ScreenedColumn& out) {
  return screen_values(start, source, other, band, out);
}
bool screen_values_baseline(std::uint32_t start, const ScreenColumn& source,
                            const ScreenColumn& other, ScreenBand band, ScreenedColumn& out) {
  return screen_values(start, source, other, band, out);
}

// The build for this processor's vector unit, chosen at start-up.
const ScreenValues kScreenValues = processor::pick_vector_build(
    screen_values_x86_64_v4, screen_values_avx2, screen_values_baseline);

}  // namespace

bool screen_column_values(std::uint32_t start, const ScreenColumn& source,
                          const ScreenColumn& other, ScreenBand band, ScreenedColumn& out) {
  return kScreenValues(start, source, other, band, out);
}

bool screen_column_values_for(processor::VectorUnit unit, std::uint32_t start,
                              const ScreenColumn& source, const ScreenColumn& other,
                              ScreenBand band, ScreenedColumn& out) {
  const ScreenValues build = processor::vector_build_for(
      unit, screen_values_x86_64_v4, screen_values_avx2, screen_values_baseline);
  return build(start, source, other, band, out);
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
