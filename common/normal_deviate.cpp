#include "common/normal_deviate.h"

namespace lab {
namespace {

// x -> kJump12A * x + kJump12C is twelve steps at once.
constexpr std::uint32_t jump12_c() {
  std::uint32_t state = 0;
  for (int i = 0; i < 12; ++i) state = RandomSource::step(state);
  return state;
}
constexpr std::uint32_t jump12_a() {
  std::uint32_t state = 1;
  for (int i = 0; i < 12; ++i) state = RandomSource::step(state);
  return state - jump12_c();
}
constexpr std::uint32_t kJump12C = jump12_c();
constexpr std::uint32_t kJump12A = jump12_a();

constexpr int kLanes = 32;

}  // namespace

// Built twice, for the baseline vector unit and for AVX2, chosen at load time by the processor.
__attribute__((target_clones("avx2", "default")))
std::uint32_t deviate_sums(std::uint32_t state, int count, std::uint64_t* sums) {
  for (int first = 0; first < count; first += kLanes) {
    const int lanes = count - first < kLanes ? count - first : kLanes;
    std::uint32_t lane[kLanes];
    std::uint64_t sum[kLanes];
    for (int i = 0; i < kLanes; ++i) {
      lane[i] = state;
      sum[i] = 0;
      if (i < lanes) state = kJump12A * state + kJump12C;
    }
    for (int draw = 0; draw < 12; ++draw) {
      for (int i = 0; i < kLanes; ++i) {
        lane[i] = RandomSource::step(lane[i]);
        sum[i] += RandomSource::real_numerator(lane[i]);
      }
    }
    for (int i = 0; i < lanes; ++i) sums[first + i] = sum[i];
  }
  return state;
}

}  // namespace lab
