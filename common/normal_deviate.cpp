#include "common/normal_deviate.h"

namespace lab {
namespace {

constexpr int kLanes = 32;

// Lane i starts 12 i steps after the first: each start is one map of the first state, so the
// starts do not wait on one another.
struct LaneStarts {
  std::uint32_t a[kLanes];
  std::uint32_t c[kLanes];
};
constexpr LaneStarts make_lane_starts() {
  LaneStarts starts{};
  for (int i = 0; i < kLanes; ++i) {
    const RandomSource::StepMap map = RandomSource::step_map(12 * static_cast<std::uint64_t>(i));
    starts.a[i] = map.a;
    starts.c[i] = map.c;
  }
  return starts;
}
constexpr LaneStarts kLaneStarts = make_lane_starts();

}  // namespace

// Built twice, for the baseline vector unit and for AVX2, chosen at load time by the processor.
__attribute__((target_clones("avx2", "default")))
std::uint32_t deviate_sums(std::uint32_t state, int count, std::uint64_t* sums) {
  for (int first = 0; first < count; first += kLanes) {
    const int lanes = count - first < kLanes ? count - first : kLanes;
    std::uint32_t lane[kLanes];
    std::uint64_t sum[kLanes];
    for (int i = 0; i < kLanes; ++i) {
      lane[i] = kLaneStarts.a[i] * state + kLaneStarts.c[i];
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
