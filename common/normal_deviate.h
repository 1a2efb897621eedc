// normal_deviate: twelve random_real draws summed, minus 6; approximately standard normal.
//
// The plain form is exactly (k1 + ... + k12) / 2^32 - 6, where k are the draws' numerators:
// every partial sum has at most 36 significant bits, so no store into a Float48 rounds. It is
// formed here as an exact integer sum. The scaled form multiplies that difference by a Float48
// scale in Extended (rounded to 64 bits) and stores the product (rounded again, to 40 bits).
#pragma once

#include <cstdint>
#include <source_location>

#include "common/extended.h"
#include "common/float48.h"
#include "common/random_source.h"

namespace lab {

// The sum of the numerators of the next twelve random_real draws (below 12 * 2^32).
inline std::uint64_t twelve_draw_sum(RandomSource& source) {
  std::uint64_t sum = 0;
  for (int i = 0; i < 12; ++i) sum += source.random_real_numerator();
  return sum;
}

// Deviates drawn one after another start 12 steps apart: deviate i of a run starts at
// kDeviateLaneStarts.a[i] * state + kDeviateLaneStarts.c[i] from the run's first state, so
// lanes of deviates start without waiting on one another.
inline constexpr int kDeviateLanes = 32;
struct DeviateLaneStarts {
  std::uint32_t a[kDeviateLanes];
  std::uint32_t c[kDeviateLanes];
};
inline constexpr DeviateLaneStarts kDeviateLaneStarts = [] {
  DeviateLaneStarts starts{};
  for (int i = 0; i < kDeviateLanes; ++i) {
    const RandomSource::StepMap map = RandomSource::step_map(12 * static_cast<std::uint64_t>(i));
    starts.a[i] = map.a;
    starts.c[i] = map.c;
  }
  return starts;
}();

// The twelve-draw sums of `count` deviates drawn one after another from `state`, in order, into
// sums[0..count); returns the state after the last draw. The deviates' streams start 12 steps
// apart (one jump of 12 steps each), so their draws run side by side in independent lanes
// instead of one chain of 12 * count dependent steps. The caller counts the draws.
std::uint32_t deviate_sums(std::uint32_t state, int count, std::uint64_t* sums);

// deviate_sums for the next `count` deviates of `source`, which then stands after them.
inline void draw_deviate_sums(RandomSource& source, int count, std::uint64_t* sums) {
  deviate_sums(source.state(), count, sums);
  source.discard_draws(12 * static_cast<std::uint64_t>(count));
}

// The centred sum as an exact Extended value: sum / 2^32 - 6.
inline Extended centred_deviate(std::uint64_t sum) {
  return over_2_to_32(static_cast<std::int64_t>(sum) - (std::int64_t{6} << 32));
}

// From state 0: 4026081179 / 2^31 = 1.8747901446186006..., leaving the state at 2039224980.
inline Float48 normal_deviate(RandomSource& source) {
  return Float48::from_extended(centred_deviate(twelve_draw_sum(source)));
}

// (sum / 2^32 - 6) * scale rounded to 64 bits, then stored (205 beyond the Float48 range).
inline Float48 normal_deviate(RandomSource& source, Float48 scale,
                              std::source_location where = std::source_location::current()) {
  return Float48::from_extended(centred_deviate(twelve_draw_sum(source)) * scale.to_extended(),
                                where);
}

}  // namespace lab
