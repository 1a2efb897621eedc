#include "common/random_source.h"

#include <array>

namespace lab {

namespace {

// The affine map x -> a * x + c of 2^k steps, for k = 0..63: squared from one to the next as
// (a, c) -> (a * a, (a + 1) * c).
struct StepPower {
  std::uint32_t a;
  std::uint32_t c;
};

constexpr std::array<StepPower, 64> make_step_powers() {
  std::array<StepPower, 64> powers{};
  StepPower power{RandomSource::kMultiplier, RandomSource::kIncrement};
  for (StepPower& entry : powers) {
    entry = power;
    power = StepPower{power.a * power.a, (power.a + 1) * power.c};
  }
  return powers;
}

constexpr std::array<StepPower, 64> kStepPowers = make_step_powers();

}  // namespace

// Jump-ahead: the composition of the maps of 2^k steps for each set bit k of count. They are
// powers of one map, so the order of composition does not matter.
std::uint32_t RandomSource::advance(std::uint32_t state, std::uint64_t count) {
  for (; count != 0; count &= count - 1) {
    const StepPower& power = kStepPowers[static_cast<std::size_t>(__builtin_ctzll(count))];
    state = power.a * state + power.c;
  }
  return state;
}

void RandomSource::discard_draws(std::uint64_t count) {
  state_ = advance(state_, count);
  real_draws_ += count;
}

}  // namespace lab
