#include "common/normal_deviate.h"

#include <gtest/gtest.h>

#include <vector>

namespace lab {
namespace {

// The accumulation as a Float48 sum of twelve draws, stored after every addition.
Float48 deviate_by_accumulation(RandomSource& source) {
  Float48 acc;
  for (int i = 0; i < 12; ++i) {
    acc = Float48::from_extended(acc.to_extended() + source.random_real());
  }
  return Float48::from_extended(acc.to_extended() - 6.0L);
}

TEST(NormalDeviate, PlainFormFromStateZero) {
  RandomSource source;
  EXPECT_EQ(normal_deviate(source).to_extended(), Extended{4026081179.0L / 0x1p31L});
  EXPECT_EQ(source.state(), 2039224980u);
  EXPECT_EQ(source.real_draws(), 12u);
  EXPECT_NEAR(static_cast<double>(normal_deviate(source).to_extended()), 0.21869629761204123,
              1e-16);
}

TEST(NormalDeviate, IntegerSumEqualsStoredAccumulation) {
  for (const std::uint32_t start : {0u, 1u, 0x80000000u, 0xDEADBEEFu, 4294967295u}) {
    SCOPED_TRACE(start);
    RandomSource fast(start);
    RandomSource slow(start);
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(normal_deviate(fast), deviate_by_accumulation(slow));
    }
  }
}

TEST(NormalDeviate, SumsInLanesEqualOneByOne) {
  for (const int count : {0, 1, 15, 16, 17, 30, 50, 150}) {
    SCOPED_TRACE(count);
    RandomSource serial(0xC0FFEEu);
    std::vector<std::uint64_t> expected;
    for (int i = 0; i < count; ++i) expected.push_back(twelve_draw_sum(serial));
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(count));
    EXPECT_EQ(deviate_sums(0xC0FFEEu, count, sums.data()), serial.state());
    EXPECT_EQ(sums, expected);
  }
}

TEST(NormalDeviate, ScaledFormRoundsTwice) {
  RandomSource source;
  const Float48 two = Float48::from_int32(2);
  EXPECT_EQ(normal_deviate(source, two).to_extended(), Extended{2.0L * (4026081179.0L / 0x1p31L)});
  EXPECT_EQ(source.real_draws(), 12u);

  // With a scale of 40 significant bits the product needs up to 76: it is rounded to 64 bits
  // (ties to even) and then stored (ties away). Compare with that two-step model.
  const Float48 scale = Float48::from_extended(0x1.123456789ap3L);
  for (const std::uint32_t start : {5u, 77u, 123456789u}) {
    SCOPED_TRACE(start);
    RandomSource a(start);
    RandomSource b(start);
    const Extended difference = centred_deviate(twelve_draw_sum(b));
    volatile Extended product = difference * scale.to_extended();
    EXPECT_EQ(normal_deviate(a, scale), Float48::from_extended(product));
  }
}

}  // namespace
}  // namespace lab
