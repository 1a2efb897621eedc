/*
 * Sums the twelve draws of many deviates side by side. One loop body is compiled for AVX2 and for
 * the baseline vector unit, a pointer filled at start-up picks the build, and deviate_sums calls
 * through it. Both builds do the same integer arithmetic, so sums and returned state do not depend
 * on the choice.
 */
#include "common/normal_deviate.h"

#include "common/processor.h"

namespace lab {
namespace {

constexpr int kLanes = kDeviateLanes;

// deviate_sums, inlined into one build per vector unit below.
[[gnu::always_inline]] inline std::uint32_t sums_of_deviates(std::uint32_t state, int count,
                                                             std::uint64_t* sums) {
  for (int first = 0; first < count; first += kLanes) {
    const int lanes = count - first < kLanes ? count - first : kLanes;
    std::uint32_t lane[kLanes];
    std::uint64_t sum[kLanes];
    for (int i = 0; i < kLanes; ++i) {
      // Lane i starts 12 * i steps after state, so lane 1 begins with the draw that follows lane
      // 0's twelfth.
      lane[i] = kDeviateLaneStarts.a[i] * state + kDeviateLaneStarts.c[i];
      sum[i] = 0;
    }
    for (int draw = 0; draw < 12; ++draw) {
      for (int i = 0; i < kLanes; ++i) {
        lane[i] = RandomSource::step(lane[i]);
        sum[i] += RandomSource::real_numerator(lane[i]);
      }
    }
    for (int i = 0; i < lanes; ++i) sums[first + i] = sum[i];
    // Surplus lanes of a short last block are computed but dropped: with count 40 the second block
    // keeps 8 sums and moves state by 96 steps, not 384.
    state = RandomSource::advance(state, 12 * static_cast<std::uint64_t>(lanes));
  }
  return state;
}

using DeviateSums = std::uint32_t (*)(std::uint32_t, int, std::uint64_t*);

LAB_BUILD_FOR_AVX2 std::uint32_t deviate_sums_avx2(std::uint32_t state, int count,
                                                   std::uint64_t* sums) {
  return sums_of_deviates(state, count, sums);
}
std::uint32_t deviate_sums_baseline(std::uint32_t state, int count, std::uint64_t* sums) {
  return sums_of_deviates(state, count, sums);
}

// Built for AVX2 and for the baseline vector unit, chosen at start-up.
const DeviateSums kDeviateSums =
    processor::pick_vector_build(deviate_sums_avx2, deviate_sums_avx2, deviate_sums_baseline);

}  // namespace

std::uint32_t deviate_sums(std::uint32_t state, int count, std::uint64_t* sums) {
  return kDeviateSums(state, count, sums);
}

}  // namespace lab
