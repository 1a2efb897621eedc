#include "common/random_source.h"

namespace lab {

// Jump-ahead by squaring: the composition of the affine steps x -> a*x + c, applied for each
// set bit of count, with (a, c) squared to (a*a, (a + 1)*c) at each bit.
std::uint32_t RandomSource::advance(std::uint32_t state, std::uint64_t count) {
  std::uint32_t a = kMultiplier;
  std::uint32_t c = kIncrement;
  std::uint32_t total_a = 1;
  std::uint32_t total_c = 0;
  for (; count != 0; count >>= 1) {
    if (count & 1u) {
      total_a *= a;
      total_c = total_c * a + c;
    }
    c = (a + 1) * c;
    a *= a;
  }
  return total_a * state + total_c;
}

void RandomSource::discard_draws(std::uint64_t count) {
  state_ = advance(state_, count);
  real_draws_ += count;
}

}  // namespace lab
