/*
 * Checks how Float48 stores Extended values and 32-bit integers and gives them back. Fixed cases
 * pin the six stored bytes, the rounding of ties and both ends of the range; the random test then
 * compares many stores with model_store, which reaches the result by scaling and exact
 * differences. An expected overflow arrives as a RunFailure exception, so the test catches it and
 * goes on to the next value.
 */
#include "common/float48.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "common/failure.h"
#include "tests/extended_test_math.h"

namespace lab {
namespace {

using Bytes = std::array<std::uint8_t, 6>;

TEST(Float48, RoundingOnStoreAsBytes) {
  struct Case {
    const char* what;
    Extended in;
    Bytes bytes;
  };
  // Between 1 and 2 the last stored fraction bit weighs 2^-39, so 2^-40 is exactly half a unit
  // there.
  const Extended half_unit = 0x1p-40L;
  // Byte 0 is the exponent, 0x81 for magnitudes from 1 up to 2; the fraction follows, lowest byte
  // first, and the top bit of the last byte is the sign. So 6 = 1.5 * 2^2 gives 0x83 and 0x40.
  const Case cases[] = {
      {"1", 1.0L, {0x81, 0, 0, 0, 0, 0x00}},
      {"-1", -1.0L, {0x81, 0, 0, 0, 0, 0x80}},
      {"0.5", 0.5L, {0x80, 0, 0, 0, 0, 0x00}},
      {"6", 6.0L, {0x83, 0, 0, 0, 0, 0x40}},
      {"tie rounds away from zero", 1.0L + half_unit, {0x81, 0x01, 0, 0, 0, 0x00}},
      {"negative tie", -(1.0L + half_unit), {0x81, 0x01, 0, 0, 0, 0x80}},
      {"just below the tie", 1.0L + half_unit - 0x1p-63L, {0x81, 0, 0, 0, 0, 0x00}},
      {"carry into the exponent", 2.0L - half_unit, {0x82, 0, 0, 0, 0, 0x00}},
      {"nearest Extended to 0.1", 0.1_ext, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
      {"smallest", 0x1p-128L, {0x01, 0, 0, 0, 0, 0x00}},
      {"smallest binade, rounded", 0x1.00000000018p-128L, {0x01, 0x01, 0, 0, 0, 0x00}},
      {"just below the smallest, all ones", 0x1.fffffffffffffffep-129L, {0, 0, 0, 0, 0, 0}},
      {"below the tie, but its nearest double is the tie",
       extended_from_bits(
           {(std::uint64_t{1} << 63) | (std::uint64_t{0xFFF} << 11) | (std::uint64_t{1} << 10) | 1u,
            kExtendedBias}),
       {0x81, 0, 0, 0, 0, 0x00}},
      {"below the smallest vanishes", 0x1.fffffffffp-129L, {0, 0, 0, 0, 0, 0}},
      {"negative zero", -0.0L, {0, 0, 0, 0, 0, 0}},
      {"a denormal Extended", 0x1p-16400L, {0, 0, 0, 0, 0, 0}},
      {"largest", 0x1.fffffffffep126L, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"largest negative", -0x1.fffffffffep126L, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing bytes also catches a stored sign on zero, which -0.0 == 0.0 would hide.
    EXPECT_EQ(Float48::from_extended(c.in).bytes(), c.bytes);
  }
}

TEST(Float48, DoubleRoundingOfAnInexactResult) {
  // 1 + 2^-40 - 2^-70 is rounded to 1 + 2^-40 by the Extended subtraction, which the store
  // then rounds up: the result is 1 + 2^-39, not the 1.0 a single rounding would give.
  volatile Extended tiny = 0x1p-70L;
  const Extended sum = (1.0L + 0x1p-40L) - tiny;
  EXPECT_EQ(Float48::from_extended(sum).to_extended(), Extended{1.0L + 0x1p-39L});
  // 0.1 * 2^43 is 879609302220.8, which rounds to the 40-bit significand 879609302221.
  EXPECT_EQ(Float48::from_extended(0.1_ext).to_extended(), Extended{879609302221.0L / 0x1p43L});
}

TEST(Float48, OverflowEndsTheRunWith205) {
  // The first value lies halfway between the largest Float48 and 2^127, so it is the rounding that
  // takes it out of range.
  for (const Extended x :
       std::initializer_list<Extended>{0x1.ffffffffffp126L, 0x1p127L, -0x1p127L, 0x1p200L}) {
    SCOPED_TRACE(static_cast<double>(x));
    try {
      Float48::from_extended(x);
      ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.number, kErrorFloatOverflow);
    }
  }
}

TEST(Float48, FromInt32IsExact) {
  // The least value is written as a difference because 2147483648 does not fit an int.
  for (const std::int32_t v : {0, 1, -1, 70, 2147483647, -2147483647 - 1}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(Float48::from_int32(v).to_extended(), static_cast<Extended>(v));
  }
  EXPECT_EQ(Float48::from_int32(0).bytes(), (Bytes{0, 0, 0, 0, 0, 0}));
}

// Slow model: the two 40-bit neighbours by library scaling and truncation, and the nearer of
// them by exact differences (both lie in the binade of x, so the subtractions are exact);
// a tie goes away from zero.
Extended model_store(Extended x) {
  const Extended a = test::fabs(x);
  const int e = test::ilogb(a);
  // Scaling by 39 - e puts a in [2^39, 2^40), so trunc leaves a 40-bit integer. For a = 1 + 2^-40
  // this gives lo = 1 and hi = 1 + 2^-39, both 2^-40 away; the strict comparison below then picks
  // hi.
  const Extended lo = test::ldexp(test::trunc(test::ldexp(a, 39 - e)), e - 39);
  const Extended hi = lo + test::ldexp(1.0L, e - 39);
  const Extended down = a - lo;
  const Extended up = hi - a;
  const Extended rounded = down < up ? lo : hi;
  return x < 0 ? -rounded : rounded;
}

TEST(Float48, AgreesWithSlowModelOnRandomSignificands) {
  std::mt19937_64 bits(20261220);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t significand = bits() | (std::uint64_t{1} << 63);
    // The store drops the low 24 of the 64 bits. With the low 23 cleared, bit 23 alone decides: 0
    // is exact, 1 is a tie. With bits 11 to 22 set, rounding to double first could carry into bit
    // 23 and change the result.
    if (i % 4 == 0) significand |= (std::uint64_t{1} << 24) - 1;     // long runs of ones
    if (i % 4 == 1) significand &= ~((std::uint64_t{1} << 23) - 1);  // exact ties
    if (i % 8 == 2) significand |= std::uint64_t{0xFFF} << 11;       // double rounding runs up
    // Exponents from -127 to 122 stay clear of both vanishing and overflow.
    const int exponent = static_cast<int>(bits() % 250) - 127;
    const std::uint16_t sign = (bits() & 1) ? 0x8000 : 0;
    const Extended x = extended_from_bits(
        {significand, static_cast<std::uint16_t>(sign | (exponent + kExtendedBias))});
    const Extended expected = model_store(x);
    if (test::fabs(expected) >= 0x1p127L) continue;
    const Float48 stored = Float48::from_extended(x);
    ASSERT_EQ(stored.to_extended(), expected) << x;
    ASSERT_EQ(stored.to_double(), static_cast<double>(expected)) << x;  // exact both ways
  }
  EXPECT_EQ(std::signbit(Float48().to_double()), false);
}

}  // namespace
}  // namespace lab
