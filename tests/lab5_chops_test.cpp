// lab5's chops settled in doubles, held to their Extended expressions (the x87 unit's answers
// on the x87 build, the software Extended's elsewhere): on random operands over and beyond the
// generator's ranges, and on operands built to lie next to an integer, where a chop of the
// double result alone would be wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "common/fpu.h"
#include "lab5/chops.h"

namespace lab {
namespace {

__extension__ typedef unsigned __int128 Uint128;
__extension__ typedef __int128 Int128;

using lab5_detail::ChopOperand;
using lab5_detail::settled_chop;

// A Float48 of the given significand (40 bits, the integer bit included) times 2^exponent.
Float48 stored(std::uint64_t significand, int exponent, bool negative = false) {
  const auto sign_exponent =
      static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (exponent + kExtendedBias));
  return Float48::from_extended(extended_from_bits(ExtendedBits{significand << 24, sign_exponent}));
}

Float48 random_stored(std::mt19937_64& random, int exponent_low, int exponent_high) {
  const std::uint64_t significand = (random() >> 24) | (std::uint64_t{1} << 39);
  const int exponent = std::uniform_int_distribution<int>(exponent_low, exponent_high)(random);
  return stored(significand, exponent, (random() & 1) != 0);
}

TEST(Lab5Chops, SettlesOnlyFarFromEveryInteger) {
  settle_floating_point();
  struct Case {
    double d;
    double magnitudes;
    bool settled;
    std::int32_t value;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c :
       {Case{2.75, 2.75, true, 2}, Case{-2.75, 2.75, true, -2}, Case{0.25, 0.25, true, 0},
        Case{-0.25, 0.25, true, 0}, Case{3.0, 3.0, false, 0},  // an integer
        Case{3.0 - 0x1p-50, 3.0, false, 0},                    // within 3 * 2^-51 of 3
        Case{3.0 - 0x1p-46, 3.0, true, 2},                     // beyond it
        Case{0x1p-60, 1.0, false, 0},                          // next to 0
        Case{1073741823.5, 1073741823.5, true, 1073741823},
        Case{0x1p30, 0x1p30, false, 0},  // outside the range screened
        Case{-0x1p30 - 0.5, 0x1p30, false, 0}, Case{nan, 1.0, false, 0}}) {
    SCOPED_TRACE(c.d);
    const auto chop = settled_chop(c.d, c.magnitudes);
    EXPECT_EQ(chop.settled, c.settled);
    if (c.settled) {
      EXPECT_EQ(chop.value, c.value);
    }
  }
}

// Products slope * x built to lie within 2^-24 of an integer n near 2^30: the double rounds
// many of them onto n, the Extended product keeps them below it, and the chop must be n - 1.
TEST(Lab5Chops, ProductsNextToAnIntegerTakeTheExtendedPath) {
  settle_floating_point();
  std::mt19937_64 random(5);
  int double_wrong = 0;
  int cases = 0;
  while (cases < 200) {
    // slope in [1, 2): x from 2^29 and n from x, both below 2^30.
    const auto x = static_cast<std::int32_t>((std::uint64_t{1} << 29) + (random() >> 36));
    const std::uint64_t n = x + random() % ((std::uint64_t{1} << 30) - x);
    // slope = S / 2^39 with S nearest to n * 2^39 / x: slope * x = n + (S * x - n * 2^39) / 2^39.
    const Uint128 target = static_cast<Uint128>(n) << 39;
    const auto significand = static_cast<std::uint64_t>((target + x / 2) / x);
    const Int128 residue = static_cast<Int128>(significand) * x - static_cast<Int128>(target);
    if (significand >= (std::uint64_t{1} << 40)) continue;
    if (residue >= 0 || -residue > (static_cast<Int128>(1) << 15))
      continue;  // below n by at most 2^-24
    ++cases;
    const Float48 slope = stored(significand, 0);
    const ChopOperand operand(slope);
    const std::int32_t exact = lab5_detail::chop_sloped_cell<false>(operand, x);
    EXPECT_EQ(exact, static_cast<std::int32_t>(n - 1));
    EXPECT_EQ(lab5_detail::chop_sloped_cell<true>(operand, x), exact) << x << " " << significand;
    if (static_cast<std::int32_t>(slope.to_double() * x) != exact) ++double_wrong;
  }
  // The cases do test the screen: a chop of the double product alone gets many of them wrong.
  EXPECT_GT(double_wrong, 20);
}

// Uniform cells low + (k / 2^32) * width next to an integer: k chosen so that the product's
// exact value lies just below an integer.
TEST(Lab5Chops, UniformCellsNextToAnIntegerTakeTheExtendedPath) {
  settle_floating_point();
  std::mt19937_64 random(7);
  int double_wrong = 0;
  int cases = 0;
  while (cases < 200) {
    // (k / 2^32) * width with width = S / 2^27 (4096 up to 8192) is k * S / 2^59: for a draw
    // k, the S nearest to m * 2^59 / k for an integer m puts the product next to m.
    const std::uint64_t k = (std::uint64_t{1} << 31) + (random() >> 33);
    const std::uint64_t m = (k >> 20) + random() % (k >> 20);
    const Uint128 target = static_cast<Uint128>(m) << 59;
    const auto significand = static_cast<std::uint64_t>((target + k / 2) / k);
    if (significand < (std::uint64_t{1} << 39) || significand >= (std::uint64_t{1} << 40)) continue;
    const Int128 residue =
        static_cast<Int128>(static_cast<Uint128>(significand) * k) - static_cast<Int128>(target);
    if (residue >= 0 || -residue > (static_cast<Int128>(1) << 16))
      continue;  // below m by at most 2^-43
    ++cases;
    const std::int32_t low = static_cast<std::int32_t>(10 + random() % 191);
    const ChopOperand low_operand(Float48::from_int32(low));
    const ChopOperand width_operand(stored(significand, 12));
    const auto draw = static_cast<std::uint32_t>(k);
    const std::int32_t exact =
        lab5_detail::chop_uniform_cell<false>(low_operand, draw, width_operand);
    EXPECT_EQ(exact, low + static_cast<std::int32_t>(m) - 1);
    EXPECT_EQ(lab5_detail::chop_uniform_cell<true>(low_operand, draw, width_operand), exact)
        << k << " " << significand;
    const double naive = low + (static_cast<double>(k) * 0x1p-32) * width_operand.value;
    if (static_cast<std::int32_t>(naive) != exact) ++double_wrong;
  }
  EXPECT_GT(double_wrong, 20);
}

// Random operands over the generator's ranges and well beyond them, both signs, exact integer
// results (a deviate of 0, whole products) among them.
TEST(Lab5Chops, AgreeWithTheExtendedExpressionsOnRandomOperands) {
  settle_floating_point();
  std::mt19937_64 random(11);
  const std::uint64_t zero_deviate = std::uint64_t{6} << 32;
  for (int i = 0; i < 200000; ++i) {
    SCOPED_TRACE(i);
    const auto x = static_cast<std::int32_t>(random() >> (33 + random() % 31)) *
                   ((random() & 1) != 0 ? -1 : 1);
    const std::uint64_t deviate_sum =
        (i % 16 == 0) ? zero_deviate : random() % (std::uint64_t{12} << 32);
    const ChopOperand a(random_stored(random, -8, 14));
    const ChopOperand b(random_stored(random, -8, 14));
    // Whole numbers and halves as operands now and then, so that some results are exact.
    const ChopOperand whole(Float48::from_int32(static_cast<std::int32_t>(random() % 64) - 32));
    const ChopOperand& slope = (i % 8 == 0) ? whole : a;
    const auto k = static_cast<std::uint32_t>(random());
    const auto value = static_cast<std::int32_t>(random() % 200001) - 100000;

    const ChopOperand low(Float48::from_int32(static_cast<std::int32_t>(random() % 1000)));
    const ChopOperand width(random_stored(random, -4, 20));
    ASSERT_EQ((lab5_detail::chop_uniform_cell<true>(low, k, width)),
              (lab5_detail::chop_uniform_cell<false>(low, k, width)));
    if (std::fabs(slope.value * x) < 0x1p31 - 2) {
      ASSERT_EQ((lab5_detail::chop_sloped_cell<true>(slope, x)),
                (lab5_detail::chop_sloped_cell<false>(slope, x)));
      const double noisy = std::fabs(slope.value * x) + 6 * std::fabs(b.value);
      if (noisy < 0x1p31 - 2) {
        ASSERT_EQ((lab5_detail::chop_noisy_cell<true>(deviate_sum, b, slope, x)),
                  (lab5_detail::chop_noisy_cell<false>(deviate_sum, b, slope, x)));
      }
      const double response = std::fabs(value) + noisy;
      if (response < 0x1p31 - 2) {
        ASSERT_EQ((lab5_detail::chop_response_step<true>(value, slope, x, deviate_sum, b)),
                  (lab5_detail::chop_response_step<false>(value, slope, x, deviate_sum, b)));
      }
    }
  }
  EXPECT_EQ(raised_fp_faults(), 0);
}

}  // namespace
}  // namespace lab
