#include "common/normal_deviate.h"

#include "common/target_clones.h"

namespace lab {
namespace {

constexpr int kLanes = kDeviateLanes;

}  // namespace

// On x86, built twice, for the baseline vector unit and for AVX2, chosen at load time.
LAB_TARGET_CLONES("avx2", "default")
std::uint32_t deviate_sums(std::uint32_t state, int count, std::uint64_t* sums) {
  for (int first = 0; first < count; first += kLanes) {
    const int lanes = count - first < kLanes ? count - first : kLanes;
    std::uint32_t lane[kLanes];
    std::uint64_t sum[kLanes];
    for (int i = 0; i < kLanes; ++i) {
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
    state = RandomSource::advance(state, 12 * static_cast<std::uint64_t>(lanes));
  }
  return state;
}

}  // namespace lab
