// RandomSource: the one 32-bit linear congruential stream of a program.
//
// state := state * 134775813 + 1 (mod 2^32), starting from 0. random_real maps the new state
// to (state XOR 2^31) / 2^32, exact in Extended; random_below(n) to the upper 16 bits of the
// 48-bit product state * n. Each draw advances the state by one step, and the source counts
// the draws of each kind so that tests can pin how many an algorithm consumes.
#pragma once

#include <cstdint>

#include "common/extended.h"

namespace lab {

class RandomSource {
 public:
  static constexpr std::uint32_t kMultiplier = 134775813u;  // 0x08088405
  static constexpr std::uint32_t kIncrement = 1u;

  constexpr RandomSource() = default;
  explicit constexpr RandomSource(std::uint32_t state) : state_(state) {}

  constexpr std::uint32_t state() const { return state_; }

  static constexpr std::uint32_t step(std::uint32_t state) {
    return state * kMultiplier + kIncrement;
  }

  // The affine map state -> a * state + c that `count` steps make, for a jump fixed in
  // advance: one multiplication and one addition however long the jump.
  struct StepMap {
    std::uint32_t a = 1;
    std::uint32_t c = 0;
    constexpr std::uint32_t operator()(std::uint32_t state) const { return a * state + c; }
  };
  static constexpr StepMap step_map(std::uint64_t count) {
    StepMap map;
    StepMap power{kMultiplier, kIncrement};  // 2^k steps, squared from one k to the next
    for (; count != 0; count >>= 1) {
      if (count & 1) map = StepMap{power.a * map.a, power.a * map.c + power.c};
      power = StepMap{power.a * power.a, (power.a + 1) * power.c};
    }
    return map;
  }

  // The value k of a random_real draw that leaves the stream at `state`: k / 2^32 is the draw.
  static constexpr std::uint32_t real_numerator(std::uint32_t state) { return state ^ 0x80000000u; }

  // k / 2^32 for k = new state XOR 2^31: 0 <= r < 1; exactly 0.5 when the new state is 0.
  Extended random_real() {
    state_ = step(state_);
    ++real_draws_;
    return over_2_to_32(real_numerator(state_));
  }

  // The draw's k without its scaling, for callers that sum draws exactly.
  std::uint32_t random_real_numerator() {
    state_ = step(state_);
    ++real_draws_;
    return real_numerator(state_);
  }

  // floor(state * n / 2^32): 0 <= result < n, and 0 for n = 0; biased as the formula implies.
  std::uint16_t random_below(std::uint16_t n) {
    state_ = step(state_);
    ++below_draws_;
    return static_cast<std::uint16_t>((std::uint64_t{state_} * n) >> 32);
  }

  // Advances the stream as `count` random_real draws would, in O(log count) steps.
  void discard_draws(std::uint64_t count);

  // The state after `count` steps from `state`.
  static std::uint32_t advance(std::uint32_t state, std::uint64_t count);

  std::uint64_t real_draws() const { return real_draws_; }
  std::uint64_t below_draws() const { return below_draws_; }

 private:
  std::uint32_t state_ = 0;
  std::uint64_t real_draws_ = 0;
  std::uint64_t below_draws_ = 0;
};

}  // namespace lab
