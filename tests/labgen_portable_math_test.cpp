/*
 * Checks labgen::portable against fixed numbers: exp, sin and atan, products kept as Scaled, and
 * the tails of Student's t, F and chi-square. Most tests walk a table of arguments and expected
 * values and send each row to the function it names. The closeness asked for differs: one unit in
 * the last place for the elementary functions, a relative 1e-13 for the tails, equality for
 * scaling. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "labgen/portable_math.h"

namespace {

namespace portable = labgen::portable;

// The distance in units in the last place between two finite doubles of the same sign.
std::int64_t ulps_apart(double a, double b) {
  // Doubles store sign and magnitude, so the bits of negative values, read as integers, run the
  // wrong way. Taking them from the minimum turns them round: -0.0, whose bits are the minimum
  // itself, gets 0 like +0.0, and -0x1p-1074, one bit higher, gets -1. Neighbouring doubles then
  // have keys that differ by 1.
  const auto key = [](double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
  };
  // Two keys of one sign lie within half the integer range, so their difference cannot overflow;
  // this is why the signs must agree.
  const std::int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// Each function against mpmath's value rounded once (tests/golden/portable_math_reference.py):
// within one unit in the last place, across the ranges the key uses and their edges (tiny
// arguments, subnormal results, reduction near pi/2 and 1).
TEST(PortableMath, ElementaryFunctionsWithinAnUlp) {
  // Hexadecimal literals give the doubles bit by bit. One unit is a coarse bound only among
  // subnormals: exp(-744), the last row of exp, is 2 units of 2^-1074, so a unit either way is
  // half the value.
  const struct {
    std::string function;
    double x;
    double expected;
  } cases[] = {
      {"exp", 0x0.0p+0, 0x1.0000000000000p+0},
      {"exp", 0x1.56e1fc2f8f359p-997, 0x1.0000000000000p+0},
      {"exp", -0x1.79ca10c924223p-67, 0x1.0000000000000p+0},
      {"exp", 0x1.62eb1c432ca58p-2, 0x1.6a0c5906bc779p+0},
      {"exp", -0x1.0000000000000p-1, 0x1.368b2fc6f960ap-1},
      {"exp", 0x1.0000000000000p+0, 0x1.5bf0a8b145769p+1},
      {"exp", 0x1.4000000000000p+1, 0x1.85d6fd931e0bbp+3},
      {"exp", -0x1.4400000000000p+4, 0x1.b93de1e27ca3bp-30},
      {"exp", 0x1.9000000000000p+6, 0x1.3494a9b171bf5p+144},
      {"exp", 0x1.5e40000000000p+9, 0x1.8625c7d4f56c2p+1010},
      {"exp", -0x1.5e40000000000p+9, 0x1.4ff475c68ca02p-1011},
      {"exp", -0x1.7400000000000p+9, 0x0.0000000000002p-1022},
      {"sin", 0x1.56e1fc2f8f359p-997, 0x1.56e1fc2f8f359p-997},
      {"sin", 0x1.5798ee2308c3ap-27, 0x1.5798ee2308c3ap-27},
      {"sin", 0x1.0000000000000p-1, 0x1.eaee8744b05f0p-2},
      {"sin", -0x1.91eb851eb851fp-1, -0x1.69e4fd79ac743p-1},
      {"sin", 0x1.921fb54442d18p+0, 0x1.0000000000000p+0},
      {"sin", 0x1.8000000000000p+1, 0x1.210386db6d55bp-3},
      {"sin", -0x1.4000000000000p+3, 0x1.1689ef5f34f52p-1},
      {"sin", 0x1.6200000000000p+4, -0x1.114f555f00b55p-3},
      {"sin", 0x1.8c00000000000p+5, -0x1.62c1d114a5faep-1},
      {"atan", 0x0.0p+0, 0x0.0p+0},
      {"atan", 0x1.56e1fc2f8f359p-997, 0x1.56e1fc2f8f359p-997},
      {"atan", 0x1.eb851eb851eb8p-6, 0x1.eb5f644234b83p-6},
      {"atan", -0x1.0000000000000p-4, -0x1.ff55bb72cfdeap-5},
      {"atan", 0x1.999999999999ap-4, 0x1.983e282e2cc4dp-4},
      {"atan", 0x1.0000000000000p-1, 0x1.dac670561bb4fp-2},
      {"atan", 0x1.fff2e48e8a71ep-1, 0x1.921927760e4cbp-1},
      {"atan", 0x1.0000000000000p+0, 0x1.921fb54442d18p-1},
      {"atan", -0x1.00068db8bac71p+0, -0x1.922642e78438ap-1},
      {"atan", 0x1.e000000000000p+2, 0x1.7030cf9403197p+0},
      {"atan", 0x1.2a05f20000000p+33, 0x1.921fb543d4de0p+0},
      {"atan", -0x1.7e43c8800759cp+996, -0x1.921fb54442d18p+0},
  };
  for (const auto& c : cases) {
    const double got = c.function == "exp"   ? portable::exp(c.x)
                       : c.function == "sin" ? portable::sin(c.x)
                                             : portable::atan(c.x);
    EXPECT_LE(ulps_apart(got, c.expected), 1)
        << c.function << "(" << std::hexfloat << c.x << ") = " << got << ", not " << c.expected;
  }
}

// The largest finite double is about e^709.78, so 710 gives infinity, and half the least subnormal
// is about e^-745.13, so -746 gives 0. NaN is unequal to itself, hence isnan instead of a
// comparison.
TEST(PortableMath, ElementaryEdges) {
  EXPECT_EQ(portable::exp(0), 1);
  EXPECT_EQ(portable::exp(710), std::numeric_limits<double>::infinity());
  EXPECT_EQ(portable::exp(-746), 0);
  EXPECT_EQ(portable::exp(-std::numeric_limits<double>::infinity()), 0);
  EXPECT_TRUE(std::isnan(portable::exp(NAN)));
  EXPECT_EQ(portable::atan(std::numeric_limits<double>::infinity()), 0x1.921fb54442d18p+0);
  EXPECT_TRUE(std::isnan(portable::sin(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(portable::sin(1e7)));  // beyond the reduction's range
  // -0.0 == 0.0 holds, so an equality would miss a lost sign; signbit sees it.
  EXPECT_TRUE(std::signbit(portable::sin(-0.0)));
  EXPECT_TRUE(std::signbit(portable::atan(-0.0)));
}

// A product kept apart from its power of 2 rounds once, where it is turned into a double.
TEST(PortableMath, ScaledValuesRoundOnce) {
  const portable::Scaled big = portable::to_scaled(0x1p1000);
  const portable::Scaled small = portable::to_scaled(0x1p-1000);
  // Taken from the left, the exponent runs 1000, 2000, 1000, 0 before the 3 comes in. A plain
  // double would be infinite at 2^2000 and never come back.
  EXPECT_EQ(portable::to_double(big * big * small * small * portable::to_scaled(3)), 3);
  EXPECT_EQ(portable::to_double(big * big), std::numeric_limits<double>::infinity());
  const portable::Scaled least = portable::to_scaled(0x1p-1074);  // subnormal in, exactly
  EXPECT_EQ(portable::to_double(least * portable::to_scaled(0x1p100)), 0x1p-974);
  // The expected value is x * 2^k after one rounding. For -1.25 the product is -2.5 units of
  // 2^-1074, a tie that goes to the even -2; the expected literal is just as unrepresentable and
  // rounds the same way when compiled.
  const struct {
    double x;
    int k;
    double expected;
  } cases[] = {
      {3, -1, 1.5},
      {1, 1023, 0x1p1023},
      {1, 1024, std::numeric_limits<double>::infinity()},
      {1, -1074, 0x1p-1074},
      {0.75, -1074, 0x1p-1074},  // 0.75 of the least subnormal rounds up to it
      {0.5, -1074, 0},           // half of it: the tie goes to the even 0
      {1.5, -1074, 0x1p-1073},   // 1.5 of it: the tie goes to the even 2
      {-1.25, -1073, -0x1.4p-1073},
      {0, 5000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(portable::scale(c.x, c.k), c.expected) << c.x << " 2^" << c.k;
  }
}

// Picks the function for a row of the table below. A failure prints it as a number: 0 for t, 1 for
// F, 2 for chi-square.
enum class Tail { kT, kF, kChiSquare };

// The tails against mpmath's incomplete beta and gamma functions: Student's t (two-sided), F
// and chi-square, at the degrees of freedom of the key (28, 44, F(5, 44), F(9, 9), 1) and
// beyond (1, 2, 200, F(50, 60)), from p near 1 down to 1e-944.
TEST(PortableMath, TailsAgreeWithMpmath) {
  // df2 counts only for F and is 0 elsewhere. Some rows can be checked by hand: t = 1 at 1 degree
  // of freedom gives 1/2, F = 3 at (1, 1) gives 1/3, and chi-square 1 at 2 degrees gives e^(-1/2),
  // which is also in the table of exp.
  const struct {
    Tail kind;
    double statistic;
    int df1;
    int df2;
    double expected;
  } cases[] = {
      {Tail::kT, 0x0.0p+0, 28, 0, 0x1.0000000000000p+0},
      {Tail::kT, 0x1.0000000000000p-1, 28, 0, 0x1.3df15bc25a6c3p-1},
      {Tail::kT, 0x1.0632348973a2ep+1, 28, 0, 0x1.99999999999aap-5},
      {Tail::kT, -0x1.999999999999ap+1, 28, 0, 0x1.be51203887e1ap-9},
      {Tail::kT, 0x1.856cba920b8a0p+3, 28, 0, 0x1.2cf4ec46c8edep-40},
      {Tail::kT, 0x1.e000000000000p+5, 44, 0, 0x1.b292c6f93eb19p-144},
      {Tail::kT, 0x1.86a0000000000p+16, 28, 0, 0x1.67b86268693a3p-401},
      {Tail::kT, 0x1.0000000000000p+0, 1, 0, 0x1.0000000000000p-1},
      {Tail::kT, 0x1.249ad2594c37dp+332, 1, 0, 0x1.1d2c540e361b9p-333},
      {Tail::kT, 0x1.4000000000000p+1, 2, 0, 0x1.0971de9c3cce8p-3},
      {Tail::kT, 0x1.b333333333333p+0, 200, 0, 0x1.73729e0a3537cp-4},
      {Tail::kT, 0x1.4000000000000p+5, 200, 0, 0x1.ebdb1204e9c0fp-322},
      {Tail::kF, 0x1.0000000000000p-1, 5, 44, 0x1.8c8fd72dd01aap-1},
      {Tail::kF, 0x1.3333333333333p+1, 5, 44, 0x1.ab4a012560463p-5},
      {Tail::kF, 0x1.2c00000000000p+8, 5, 44, 0x1.547c877f81f4dp-107},
      {Tail::kF, 0x1.0000000000000p+0, 9, 9, 0x1.0000000000000p-1},
      {Tail::kF, 0x1.823d70a3d70a4p+4, 9, 9, 0x1.ee2bbb71d8b43p-16},
      {Tail::kF, 0x1.47ae147ae147bp-7, 9, 9, 0x1.fffffdef4e7d4p-1},
      {Tail::kF, 0x1.8000000000000p+1, 1, 1, 0x1.5555555555555p-2},
      {Tail::kF, 0x1.e848000000000p+19, 2, 27, 0x1.87f45f30b0b18p-219},
      {Tail::kF, 0x1.4cccccccccccdp+0, 50, 60, 0x1.51682615e2ac8p-3},
      {Tail::kChiSquare, 0x1.b7cdfd9d7bdbbp-34, 1, 0, 0x1.fffef4463cf4bp-1},
      {Tail::kChiSquare, 0x1.47ae147ae147bp-5, 1, 0, 0x1.aed68af0463c7p-1},
      {Tail::kChiSquare, 0x1.7eb851eb851ecp+1, 1, 0, 0x1.5729dfbc671ccp-4},
      {Tail::kChiSquare, 0x1.ebb4ec31e7ef5p+1, 1, 0, 0x1.99999999999a2p-5},
      {Tail::kChiSquare, 0x1.a666666666666p+2, 1, 0, 0x1.4e29fd9f0d2e8p-7},
      {Tail::kChiSquare, 0x1.4000000000000p+5, 1, 0, 0x1.173c309739790p-32},
      {Tail::kChiSquare, 0x1.4500000000000p+10, 1, 0, 0x1.ae4e6216e6a0fp-944},
      {Tail::kChiSquare, 0x1.0000000000000p+0, 2, 0, 0x1.368b2fc6f960ap-1},
      {Tail::kChiSquare, 0x1.e000000000000p+4, 10, 0, 0x1.c1206fe0a2ed4p-11},
      {Tail::kChiSquare, 0x1.2c00000000000p+7, 100, 0, 0x1.d9ebb47a4ce22p-11},
  };
  for (const auto& c : cases) {
    const double got = c.kind == Tail::kT   ? portable::student_t_two_sided(c.statistic, c.df1)
                       : c.kind == Tail::kF ? portable::f_upper(c.statistic, c.df1, c.df2)
                                            : portable::chi_square_upper(c.statistic, c.df1);
    // The tolerance scales with the expected value, since a fixed one would let 0 pass for a tiny
    // p. At the smallest, near 1e-284, it is about 1e-297, still a normal double.
    EXPECT_NEAR(got, c.expected, 1e-13 * c.expected)
        << static_cast<int>(c.kind) << " at " << c.statistic << " df " << c.df1 << ", " << c.df2;
  }
}

// A statistic of 0 leaves the whole distribution above it, so p is 1, and infinity leaves nothing.
// For t, minus infinity gives 0 as well, because both sides count.
TEST(PortableMath, TailEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(portable::student_t_two_sided(inf, 28), 0);
  EXPECT_EQ(portable::student_t_two_sided(-inf, 28), 0);
  EXPECT_TRUE(std::isnan(portable::student_t_two_sided(NAN, 28)));
  EXPECT_EQ(portable::f_upper(0, 5, 44), 1);
  EXPECT_EQ(portable::f_upper(inf, 5, 44), 0);
  EXPECT_TRUE(std::isnan(portable::f_upper(NAN, 9, 9)));
  EXPECT_EQ(portable::chi_square_upper(0, 1), 1);
  EXPECT_EQ(portable::chi_square_upper(inf, 1), 0);
  EXPECT_TRUE(std::isnan(portable::chi_square_upper(NAN, 1)));
  // Symmetry: I_x(a, b) + I_(1-x)(b, a) = 1 on either side of the switch between them.
  for (const double x : {0.1, 0.5, 0.86, 0.9, 0.99}) {
    // The complement is an argument of its own, so the second call gets the same two doubles
    // exchanged, along with the exchanged parameters. The bound of 1e-15 is between 4 and 5 times
    // the spacing of doubles just above 1.
    EXPECT_NEAR(
        portable::incomplete_beta(x, 1 - x, 44, 5) + portable::incomplete_beta(1 - x, x, 5, 44), 1,
        1e-15)
        << x;
  }
}

}  // namespace
