/*
 * Checks the stream of a 32-bit generator against fixed states and values. Both random_real and
 * random_below step the state once, derive their result from the new state and keep their own draw
 * counts. Jumps through advance, discard_draws and step_map must land on the same state as single
 * steps.
 */
#include "common/random_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lab {
namespace {

TEST(RandomSource, FirstStatesFromZero) {
  RandomSource source;
  std::vector<std::uint32_t> states;
  for (int i = 0; i < 5; ++i) {
    source.random_real();
    states.push_back(source.state());
  }
  EXPECT_EQ(states,
            (std::vector<std::uint32_t>{1u, 134775814u, 3698175007u, 870078620u, 1172187917u}));
}

TEST(RandomSource, RandomRealIsExactNumeratorOver2To32) {
  RandomSource source;
  // The numerator is the new state plus 2^31, modulo 2^32: state 1 gives 2147483649, and state
  // 3698175007 wraps round to 1550691359.
  EXPECT_EQ(source.random_real(), Extended{2147483649.0L / 4294967296.0L});
  EXPECT_EQ(source.random_real(), Extended{2282259462.0L / 4294967296.0L});
  EXPECT_EQ(source.random_real(), Extended{1550691359.0L / 4294967296.0L});
  EXPECT_EQ(source.real_draws(), 3u);
}

TEST(RandomSource, RandomRealEndpoints) {
  struct Case {
    std::uint32_t next_state;
    Extended expected;
  };
  // State 0x80000000 gives the least value, 0, and 0x7FFFFFFF the greatest, one step of 2^-32
  // below 1.
  for (const Case c :
       {Case{0x80000000u, 0.0L}, Case{0u, 0.5L}, Case{0x7FFFFFFFu, 0xFFFFFFFFp-32L}}) {
    SCOPED_TRACE(c.next_state);
    // Find the predecessor by stepping back: the step is a permutation of period 2^32, so the
    // predecessor is the state 2^32 - 1 steps ahead.
    RandomSource source(RandomSource::advance(c.next_state, 0xFFFFFFFFull));
    EXPECT_EQ(source.random_real(), c.expected);
    EXPECT_EQ(source.state(), c.next_state);
  }
}

TEST(RandomSource, RandomBelowSequences) {
  struct Case {
    std::uint16_t bound;
    std::vector<std::uint16_t> expected;
  };
  // The expected values are the whole part of state * bound / 2^32, with the state taken as
  // unsigned: 134775814 * 191 / 2^32 is about 5.99, which gives 5. Bounds 0 and 1 leave only 0.
  for (const Case& c : {Case{191, {0, 5, 164, 38, 52}}, Case{100, {0, 3, 86, 20, 27}},
                        Case{1, {0, 0, 0, 0, 0}}, Case{0, {0, 0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.bound);
    RandomSource source;
    std::vector<std::uint16_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(source.random_below(c.bound));
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(source.state(), 1172187917u);  // every draw steps once, whatever the bound
    EXPECT_EQ(source.below_draws(), 5u);
  }
}

TEST(RandomSource, DiscardMatchesSteppingOneByOne) {
  for (const std::uint64_t count : {0ull, 1ull, 2ull, 2027ull, 65535ull, 1000003ull}) {
    SCOPED_TRACE(count);
    RandomSource stepped(12345u);
    for (std::uint64_t i = 0; i < count; ++i) stepped.random_real();
    RandomSource jumped(12345u);
    jumped.discard_draws(count);
    EXPECT_EQ(jumped.state(), stepped.state());
    // A jump counts as that many real draws, as if each had been made.
    EXPECT_EQ(jumped.real_draws(), count);
    EXPECT_EQ(RandomSource::step_map(count)(12345u), stepped.state());
  }
  // The period is 2^32: a full turn comes back to the start.
  EXPECT_EQ(RandomSource::advance(777u, 1ull << 32), 777u);
}

}  // namespace
}  // namespace lab
