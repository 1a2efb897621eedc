// The two implementations of Extended held to one table: the x87 unit's answers, bit for bit
// and flag for flag, for the operations the programs use, at the cases that matter (ties at
// both parities, carries, cancellation, the ends of the range, subnormals, zeros, infinities,
// NaNs, the refused encodings). The same table runs on either backend; on the x87 it checks
// the table, elsewhere the software Extended. fuzz/extended_ops_fuzz.cpp compares the two on
// random operands.
#include "common/extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "common/checks.h"
#include "common/fpu.h"

namespace lab {
namespace {

// The six status flags of the Extended operations (the x87 status word's bits 0..5).
unsigned status_flags() {
  // The software backend keeps its flags in a per-thread variable with the same bit layout, so one
  // expected mask serves both backends. The 0x3F drops everything above the six exception bits.
  if constexpr (kExtendedIsSoft) {
    return soft::thread_flags & 0x3Fu;
  } else {
    std::uint16_t status;
    // The non-waiting form of the instruction reads the status word without first handling a
    // pending exception.
    asm volatile("fnstsw %0" : "=m"(status) : : "memory");
    return status & 0x3Fu;
  }
}
// Flags are sticky, so without this call a row would also report what earlier operations raised.
// The x87 status word is cleared here explicitly; with the software Extended, clear_fp_flags has
// to do the whole job.
void clear_status_flags() {
  if constexpr (!kExtendedIsSoft) asm volatile("fnclex" : : : "memory");
  clear_fp_flags();
}

// Keeps the compiler from working out an operation on constants.
Extended opaque(ExtendedBits bits) {
  volatile Extended x = extended_from_bits(bits);
  return x;
}

// An 80-bit value in the order the table is written: the sign in bit 15 over a 15-bit exponent
// biased by 0x3FFF, then the significand with its integer bit explicit. So 1 is {0x3FFF,
// 0x8000000000000000} and -3, which is -1.5 * 2^1, is {0xC000, 0xC000000000000000}. ExtendedBits
// is initialised the other way round, significand first.
struct Bits {
  std::uint16_t sign_exponent;
  std::uint64_t significand;
};

// One row of the table: an operation, its operands, and the exact bits and flags it must leave.
// The tests compare bits rather than values because a NaN never equals itself and -0 equals +0.
struct OperationCase {
  char op;  // + - * / on the operands; r square root; < and = the comparisons; c chop to int32;
            // d nearest double; i rounded to an integral value
  Bits a;
  // Unused by the one-operand operations r, c, d and i, whose rows leave it zero.
  Bits b;
  Bits result;  // for <, =, c and d the bool, the integer or the double's bits in the low word
  // The exact set, so a flag too many fails as surely as one missing: 0x01 invalid, 0x02 denormal
  // operand, 0x04 division by zero, 0x08 overflow, 0x10 underflow, 0x20 inexact. An overflow that
  // rounds to infinity is thus 0x28.
  unsigned flags;
  const char* what;
};

// Reading the first row: 0x3FBF is 64 below 0x3FFF, so b is 2^-64, half the spacing of 2^-63 above
// 1. The sum is a tie, the even significand 0x8000000000000000 wins, and the lost part sets 0x20.
// Underflow needs a result that is both tiny and inexact, which is why the smallest normal times
// 0.5 expects no flag but times 1 - 2^-64 expects 0x30. Invalid arithmetic without a NaN operand
// gives the negative quiet NaN {0xFFFF, 0xC000000000000000}.
const OperationCase kOperationCases[] = {
    // clang-format off
      {'+', {0x3FFF, 0x8000000000000000}, {0x3FBF, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, 0x20,
       "1 + 2^-64: a tie, kept even"},
      {'+', {0x3FFF, 0x8000000000000001}, {0x3FBF, 0x8000000000000000}, {0x3FFF, 0x8000000000000002}, 0x20,
       "(1 + 2^-63) + 2^-64: a tie, rounded up to even"},
      {'+', {0x3FFF, 0x8000000000000000}, {0x3FBE, 0xC000000000000000}, {0x3FFF, 0x8000000000000000}, 0x20,
       "1 + 3 * 2^-66: below the tie"},
      {'+', {0x403E, 0x8000000000000000}, {0x3FFE, 0x8000000000000000}, {0x403E, 0x8000000000000000}, 0x20,
       "2^63 + 0.5: a tie at the integer"},
      {'+', {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x7FFF, 0x8000000000000000}, 0x28,
       "largest + largest: overflow"},
      {'+', {0x3FFF, 0x8000000000000000}, {0xBFFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, 0x00,
       "1 + -1: +0"},
      {'+', {0x8000, 0x0000000000000000}, {0x8000, 0x0000000000000000}, {0x8000, 0x0000000000000000}, 0x00,
       "-0 + -0: -0"},
      {'+', {0x7FFF, 0x8000000000000000}, {0xFFFF, 0x8000000000000000}, {0xFFFF, 0xC000000000000000}, 0x01,
       "inf + -inf: invalid"},
      {'+', {0x0000, 0x0000000000000001}, {0x0000, 0x0000000000000001}, {0x0000, 0x0000000000000002}, 0x02,
       "two smallest subnormals: exact"},
      {'+', {0x7FFF, 0xC000000000000001}, {0x3FFF, 0x8000000000000000}, {0x7FFF, 0xC000000000000001}, 0x00,
       "quiet NaN + 1: the NaN"},
      {'+', {0x7FFF, 0x8000000000000001}, {0x3FFF, 0x8000000000000000}, {0x7FFF, 0xC000000000000001}, 0x01,
       "signalling NaN + 1: quietened, invalid"},
      {'+', {0x7FFF, 0xC000000000000001}, {0xFFFF, 0xC000000000000002}, {0xFFFF, 0xC000000000000002}, 0x00,
       "two quiet NaNs: the larger significand"},
      {'+', {0x3FFF, 0x4000000000000000}, {0x3FFF, 0x8000000000000000}, {0xFFFF, 0xC000000000000000}, 0x01,
       "unnormal + 1: invalid"},
      {'+', {0x0000, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, 0x22,
       "pseudo-denormal + 1: used at its value, denormal"},
      {'-', {0x3FFF, 0x8000000000000000}, {0x3FBD, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, 0x20,
       "1 - 2^-66: the cancellation renormalises"},
      {'-', {0x403E, 0x8000000000000000}, {0x403D, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0x8000000000000000}, 0x00,
       "2^63 - (2^63 - 2^-1): exponents one apart, exact"},
      {'-', {0x3FBF, 0x8000000000000000}, {0x3F7E, 0x80000000000001FF}, {0x3FBE, 0xFFFFFFFFFFFFFFFF}, 0x20,
       "2^-64 - just above 2^-129: a leading bit lost, the round bit from the smaller operand"},
      {'-', {0x0001, 0x8000000000000000}, {0x0000, 0x0000000000000001}, {0x0000, 0x7FFFFFFFFFFFFFFF}, 0x02,
       "smallest normal - smallest subnormal: exact subnormal"},
      {'-', {0x3FFF, 0x8000000000000000}, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, 0x00,
       "1 - 1: +0"},
      {'*', {0x3FFD, 0xAAAAAAAAAAAAAAAB}, {0x4000, 0xC000000000000000}, {0x3FFF, 0x8000000000000000}, 0x20,
       "(1/3) * 3"},
      {'*', {0x0001, 0x8000000000000000}, {0x3FFE, 0x8000000000000000}, {0x0000, 0x4000000000000000}, 0x00,
       "smallest normal * 0.5: exact subnormal, no underflow"},
      {'*', {0x0001, 0x8000000000000000}, {0x3FFE, 0xFFFFFFFFFFFFFFFF}, {0x0001, 0x8000000000000000}, 0x30,
       "smallest normal * (1 - 2^-64): tiny, inexact, rounds to normal"},
      {'*', {0x18EF, 0x8000000000000000}, {0x18EF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, 0x30,
       "2^-10000 squared: underflow to 0"},
      {'*', {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x4000, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, 0x28,
       "largest * 2: overflow"},
      {'*', {0x7FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0xFFFF, 0xC000000000000000}, 0x01,
       "inf * 0: invalid"},
      {'*', {0x0000, 0x0000000000000123}, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000123}, 0x02,
       "subnormal * 1: denormal"},
      {'*', {0x8000, 0x0000000000000000}, {0x4001, 0xA000000000000000}, {0x8000, 0x0000000000000000}, 0x00,
       "-0 * 5: -0"},
      {'/', {0x3FFF, 0x8000000000000000}, {0x4000, 0xC000000000000000}, {0x3FFD, 0xAAAAAAAAAAAAAAAB}, 0x20,
       "1 / 3"},
      {'/', {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x7FFF, 0x8000000000000000}, 0x04,
       "1 / 0: division by zero"},
      {'/', {0xBFFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0xFFFF, 0x8000000000000000}, 0x04,
       "-1 / 0: -inf"},
      {'/', {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, {0xFFFF, 0xC000000000000000}, 0x01,
       "0 / 0: invalid"},
      {'/', {0x7FFF, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, {0xFFFF, 0xC000000000000000}, 0x01,
       "inf / inf: invalid"},
      {'/', {0x3FFF, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, 0x00,
       "1 / inf: 0"},
      {'/', {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x3FFE, 0x8000000000000000}, {0x7FFF, 0x8000000000000000}, 0x28,
       "largest / 0.5: overflow"},
      {'/', {0x0000, 0x0000000000000123}, {0x0000, 0x0000000000000000}, {0x7FFF, 0x8000000000000000}, 0x04,
       "subnormal / 0: division by zero only"},
      {'/', {0x4002, 0xF000000000000000}, {0x4001, 0xA000000000000000}, {0x4000, 0xC000000000000000}, 0x00,
       "15 / 5: exact"},
      {'r', {0x4000, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x3FFF, 0xB504F333F9DE6484}, 0x20,
       "sqrt 2"},
      {'r', {0x3FFD, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x3FFE, 0x8000000000000000}, 0x00,
       "sqrt 0.25"},
      {'r', {0x8000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, {0x8000, 0x0000000000000000}, 0x00,
       "sqrt -0: -0"},
      {'r', {0x7FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x7FFF, 0x8000000000000000}, 0x00,
       "sqrt inf"},
      {'r', {0x0000, 0x0000000000000123}, {0x0000, 0x0000000000000000}, {0x1FE4, 0xC0FF56376B0A5106}, 0x22,
       "sqrt of a subnormal: denormal"},
      {'r', {0x3FFF, 0xFFFFFFFFFFFFFFFF}, {0x0000, 0x0000000000000000}, {0x3FFF, 0xB504F333F9DE6484}, 0x20,
       "sqrt (2 - 2^-63)"},
      {'<', {0x7FFF, 0xC000000000000000}, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, 0x01,
       "quiet NaN < 1: false, invalid"},
      {'=', {0x7FFF, 0xC000000000000000}, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, 0x00,
       "quiet NaN == 1: false, quiet"},
      {'=', {0x7FFF, 0x8000000000000001}, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, 0x01,
       "signalling NaN == 1: invalid"},
      {'=', {0x8000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000001}, 0x00,
       "-0 == +0"},
      {'=', {0x0000, 0x8000000000000000}, {0x0001, 0x8000000000000000}, {0x0000, 0x0000000000000001}, 0x02,
       "pseudo-denormal == smallest normal: denormal"},
      {'<', {0xBFFF, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000001}, 0x00,
       "-1 < 0"},
      {'<', {0x3FFE, 0xFFFFFFFFFFFFFFFF}, {0x3FFF, 0x8000000000000000}, {0x0000, 0x0000000000000001}, 0x00,
       "1 - 2^-64 < 1"},
      {'c', {0x401D, 0xFFFFFFFFFAE147AE}, {0x0000, 0x0000000000000000}, {0x0000, 0x000000007FFFFFFF}, 0x20,
       "chop 2147483647.99: inexact"},
      {'c', {0x401E, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000080000000}, 0x01,
       "chop 2^31: invalid, indefinite"},
      {'c', {0xC01E, 0x80000000E6666666}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000080000000}, 0x20,
       "chop -2147483648.9: inexact"},
      {'c', {0xBFFE, 0xB333333333333333}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, 0x20,
       "chop -0.7: 0, inexact"},
      {'c', {0x7FFF, 0xC000000000000000}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000080000000}, 0x01,
       "chop NaN: invalid"},
      {'d', {0x3FFF, 0x8000000000000400}, {0x0000, 0x0000000000000000}, {0x0000, 0x3FF0000000000000}, 0x20,
       "1 + 2^-53 to double: a tie, kept even"},
      {'d', {0x3FFF, 0x8000000000000C00}, {0x0000, 0x0000000000000000}, {0x0000, 0x3FF0000000000002}, 0x20,
       "1 + 3 * 2^-53 to double: a tie, rounded up"},
      {'d', {0x7FFE, 0xFFFFFFFFFFFFFFFF}, {0x0000, 0x0000000000000000}, {0x0000, 0x7FF0000000000000}, 0x28,
       "largest to double: overflow"},
      {'d', {0x3BCC, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, 0x30,
       "2^-1075 to double: a tie to 0, underflow"},
      {'i', {0x4000, 0xA000000000000000}, {0x0000, 0x0000000000000000}, {0x4000, 0x8000000000000000}, 0x00,
       "2.5 to integral: 2"},
      {'i', {0x4000, 0xE000000000000000}, {0x0000, 0x0000000000000000}, {0x4001, 0x8000000000000000}, 0x00,
       "3.5 to integral: 4"},
      {'i', {0xBFFE, 0x8000000000000000}, {0x0000, 0x0000000000000000}, {0x8000, 0x0000000000000000}, 0x00,
       "-0.5 to integral: -0"},
      {'i', {0x3FFD, 0xFFFFFFFFFFFFFFFF}, {0x0000, 0x0000000000000000}, {0x0000, 0x0000000000000000}, 0x00,
       "0.5 - 2^-65 to integral: 0"},
    // clang-format on
};

// Each row builds its operands, clears the flags, runs one operation and reads the flags, in that
// order, so the flags seen belong to that operation alone.
TEST(Extended, OperationsGiveTheX87AnswersAndFlags) {
  settle_floating_point();
  for (const OperationCase& c : kOperationCases) {
    SCOPED_TRACE(c.what);
    // The fields are swapped here on purpose: ExtendedBits takes the significand first. Passing
    // through opaque makes the operation run at run time, where it can set flags.
    const Extended a = opaque({c.a.significand, c.a.sign_exponent});
    const Extended b = opaque({c.b.significand, c.b.sign_exponent});
    clear_status_flags();
    // Comparisons, the chop and the conversion to double fill only the significand, so the sign
    // and exponent stay 0 as their rows expect.
    ExtendedBits result{0, 0};
    switch (c.op) {
      case '+': result = extended_bits(a + b); break;
      case '-': result = extended_bits(a - b); break;
      case '*': result = extended_bits(a * b); break;
      case '/': result = extended_bits(a / b); break;
      case 'r': result = extended_bits(sqrt_rounded(a)); break;
      case '<': result.significand = a < b; break;
      case '=': result.significand = a == b; break;
      // The step through an unsigned 32-bit type prevents sign extension: -2^31 becomes
      // 0x80000000, as in the table, not 0xFFFFFFFF80000000.
      case 'c': result.significand = static_cast<std::uint32_t>(chop_int32(a)); break;
      // The conversion itself is the operation under test. Its bits are copied rather than
      // converted to an integer, which would change the value and could raise flags of its own.
      case 'd': {
        const double d = static_cast<double>(a);
        std::memcpy(&result.significand, &d, sizeof d);
        break;
      }
      // This is 'i', which has no label of its own, so a new operation letter needs a case above.
      // Its rows expect no inexact flag even where the value changes, as when 2.5 becomes 2.
      default: result = extended_bits(round_to_integral(a)); break;
    }
    // Read before the expectations, so that nothing they execute can add to the flags.
    const unsigned flags = status_flags();
    EXPECT_EQ(result.sign_exponent, c.result.sign_exponent);
    EXPECT_EQ(result.significand, c.result.significand);
    EXPECT_EQ(flags, c.flags);
  }
  // The last row's flags would otherwise stay pending for whatever runs next on this thread.
  clear_status_flags();
}

// A 64-bit significand holds every 64-bit integer without rounding. INT64_MAX is 2^63 - 1, whose
// leading bit is 2^62, so the exponent is 0x3FFF + 62 = 0x403D and the significand is the integer
// shifted left by one, ending in E. INT64_MIN is a single bit at 2^63, hence 0x403E with the sign
// bit added: 0xC03E.
TEST(Extended, IntegersConvertExactly) {
  struct Case {
    std::int64_t value;
    Bits bits;
  };
  for (const Case& c :
       {Case{0, {0x0000, 0}}, Case{1, {0x3FFF, 0x8000000000000000}},
        Case{-3, {0xC000, 0xC000000000000000}}, Case{INT64_MIN, {0xC03E, 0x8000000000000000}},
        Case{INT64_MAX, {0x403D, 0xFFFFFFFFFFFFFFFE}}}) {
    SCOPED_TRACE(c.value);
    const ExtendedBits bits = extended_bits(static_cast<Extended>(c.value));
    EXPECT_EQ(bits.sign_exponent, c.bits.sign_exponent);
    EXPECT_EQ(bits.significand, c.bits.significand);
  }
  // The largest unsigned value fills all 64 bits, so at exponent 0x403E the significand is the
  // integer itself. A path through a signed 64-bit integer could not represent it.
  const ExtendedBits largest = extended_bits(static_cast<Extended>(UINT64_MAX));
  EXPECT_EQ(largest.sign_exponent, 0x403E);
  EXPECT_EQ(largest.significand, UINT64_MAX);
  // The way back, again with the significand given first; both values are integers in range, so
  // nothing is chopped.
  EXPECT_EQ(static_cast<std::uint64_t>(opaque({UINT64_MAX, 0x403E})), UINT64_MAX);
  EXPECT_EQ(static_cast<std::int64_t>(opaque({0xC000000000000000, 0xC000})), -3);
}

// Every inexact constant of the programs and a few at the ends of the range: the value its
// decimal rounds to directly, as the x87 compiler reads `0.4L`.
struct ConstantCase {
  // The same decimal as the two constants beside it, kept as text for the run-time parser; the
  // three spellings in a row must agree.
  const char* text;
  Extended value;   // the _ext constant
  long double x87;  // the compiler's long double constant, which on x86 is the 80-bit format
  std::uint16_t sign_exponent;
  std::uint64_t significand;
};

TEST(Extended, DecimalConstantsRoundOnceToTheNearestValue) {
  const ConstantCase cases[] = {
      {"0.15", 0.15_ext, 0.15L, 0x3FFC, 0x999999999999999A},
      {"0.2", 0.2_ext, 0.2L, 0x3FFC, 0xCCCCCCCCCCCCCCCD},
      {"0.3", 0.3_ext, 0.3L, 0x3FFD, 0x999999999999999A},
      {"0.4", 0.4_ext, 0.4L, 0x3FFD, 0xCCCCCCCCCCCCCCCD},
      {"0.6", 0.6_ext, 0.6L, 0x3FFE, 0x999999999999999A},
      {"0.7", 0.7_ext, 0.7L, 0x3FFE, 0xB333333333333333},
      {"0.8", 0.8_ext, 0.8L, 0x3FFE, 0xCCCCCCCCCCCCCCCD},
      {"1.6", 1.6_ext, 1.6L, 0x3FFF, 0xCCCCCCCCCCCCCCCD},
      {"4.6", 4.6_ext, 4.6L, 0x4001, 0x9333333333333333},
      {"1e32", 1e32_ext, 1e32L, 0x4069, 0x9DC5ADA82B70B59E},
      {"1e64", 1e64_ext, 1e64L, 0x40D3, 0xC2781F49FFCFA6D5},
      {"1e128", 1e128_ext, 1e128L, 0x41A8, 0x93BA47C980E98CE0},
      {"1e256", 1e256_ext, 1e256L, 0x4351, 0xAA7EEBFB9DF9DE8E},
      {"1e512", 1e512_ext, 1e512L, 0x46A3, 0xE319A0AEA60E91C7},
      {"1e1024", 1e1024_ext, 1e1024L, 0x4D48, 0xC976758681750C17},
      {"1e2048", 1e2048_ext, 1e2048L, 0x5A92, 0x9E8B3B5DC53D5DE5},
      {"1e4096", 1e4096_ext, 1e4096L, 0x7525, 0xC46052028A20979B},
      {"0.1", 0.1_ext, 0.1L, 0x3FFB, 0xCCCCCCCCCCCCCCCD},
      {"2147483647.99", 2147483647.99_ext, 2147483647.99L, 0x401D, 0xFFFFFFFFFAE147AE},
      {"0.4999999", 0.4999999_ext, 0.4999999L, 0x3FFD, 0xFFFFFCA501ACA86A},
      {"123456789012345678901.0", 123456789012345678901.0_ext, 123456789012345678901.0L, 0x4041,
       0xD629D3F025E6CD87},
      {"1e-4000", 1e-4000_ext, 1e-4000L, 0x0C17, 0x9C3D73864F3805C0},
      {"3.6e-4951", 3.6e-4951_ext, 3.6e-4951L, 0x0000, 0x0000000000000001},
      {"1.18973149535723176502e4932", 1.18973149535723176502e4932_ext, 1.18973149535723176502e4932L,
       0x7FFE, 0xFFFFFFFFFFFFFFFF},
  };
  for (const ConstantCase& c : cases) {
    SCOPED_TRACE(c.text);
    const ExtendedBits bits = extended_bits(c.value);
    EXPECT_EQ(bits.sign_exponent, c.sign_exponent);
    EXPECT_EQ(bits.significand, c.significand);
    const soft::DecimalValue parsed = soft::parse_decimal(c.text);  // at run time as well
    EXPECT_TRUE(parsed.valid);
    EXPECT_EQ(parsed.bits, bits);
    // Elsewhere long double may be a plain double or a 128-bit format, whose bytes could not be
    // compared with the 80-bit pattern.
    if constexpr (LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384) {  // the 80-bit long double
      // Only the first ten bytes carry the value; the rest of an x86 long double is padding with
      // no defined content. The significand comes first in memory, the sign and exponent after it.
      unsigned char raw[10];
      std::memcpy(raw, &c.x87, sizeof raw);
      std::uint64_t significand;
      std::uint16_t sign_exponent;
      std::memcpy(&significand, raw, 8);
      std::memcpy(&sign_exponent, raw + 8, 2);
      EXPECT_EQ(sign_exponent, c.sign_exponent);
      EXPECT_EQ(significand, c.significand);
    }
  }
  // Not constants of the range: malformed, or beyond it (overflow, or nothing left).
  for (const char* text :
       {"", ".", "1.2.3", "1e", "1e+", "0x10", "1.2e4933", "1e-4952", "1e99999"}) {
    SCOPED_TRACE(text);
    // Range counts as well as syntax: 1.2e4933 is above the largest finite value, and 1e-4952 is
    // less than half the smallest subnormal, so it would round to nothing.
    EXPECT_FALSE(soft::parse_decimal(text).valid);
  }
  // A zero stays zero under any exponent, so the size of the exponent alone must not make a
  // decimal invalid.
  EXPECT_TRUE(soft::parse_decimal("0e99999").valid);
  // The parser accepts the digit separator that a C++ literal may contain; 1000.5 is exact in
  // binary, so the expected value involves no rounding.
  EXPECT_EQ(soft::parse_decimal("1'000.5").bits, extended_bits(1000.5L));
}

// The 32-bit limb forms of the 128-bit product and quotient (the WebAssembly build's) against
// the compiler's 128-bit arithmetic: the edges of both (all ones, a divisor of 2^63, a high
// word one below the divisor, carries through the middle column) and a stream of operands.
TEST(Extended, LimbArithmeticMatches128BitArithmetic) {
  __extension__ typedef unsigned __int128 Wide;
  // Tests one product and one unrelated division. Callers must keep high below divisor, or the
  // quotient would need more than 64 bits and the cast of the expected one would cut it; every
  // call here also passes a divisor with its top bit set.
  const auto check = [](std::uint64_t a, std::uint64_t b, std::uint64_t high, std::uint64_t low,
                        std::uint64_t divisor) {
    const soft::detail::Wide product = soft::detail::multiply_64x64_limbs(a, b);
    const Wide want_product = static_cast<Wide>(a) * b;
    EXPECT_EQ(product.high, static_cast<std::uint64_t>(want_product >> 64)) << a << " * " << b;
    EXPECT_EQ(product.low, static_cast<std::uint64_t>(want_product)) << a << " * " << b;
    const soft::detail::QuotientRemainder division =
        soft::detail::divide_128_by_64_limbs(high, low, divisor);
    const Wide dividend = (static_cast<Wide>(high) << 64) | low;
    EXPECT_EQ(division.quotient, static_cast<std::uint64_t>(dividend / divisor))
        << high << ":" << low << " / " << divisor;
    EXPECT_EQ(division.remainder, static_cast<std::uint64_t>(dividend % divisor))
        << high << ":" << low << " / " << divisor;
  };
  constexpr std::uint64_t kOnes = ~std::uint64_t{0};
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  // All ones squared is 2^128 - 2^65 + 1, so the high word is 2^64 - 2 and the low word 1. The
  // division, with its high word one below the divisor, has the largest quotient that fits, 2^64 -
  // 1, and remainder 2^64 - 2.
  check(kOnes, kOnes, kOnes - 1, kOnes, kOnes);
  // Here the divisor is the smallest with its top bit set: the dividend is 2^127 - 1, so the
  // quotient is again all ones and the remainder 2^63 - 1.
  check(kTop, kTop, kTop - 1, kOnes, kTop);
  check(0xFFFFFFFF00000000u, 0x00000000FFFFFFFFu, 0, 0, kTop);
  check(0x80000000FFFFFFFFu, 0xFFFFFFFF80000000u, 0x80000000FFFFFFFFu, 0, 0x8000000100000000u);
  check(0x8000000000000001u, 0xFFFFFFFFFFFFFFFEu, 0xFFFFFFFF00000000u, 0xFFFFFFFFu,
        0xFFFFFFFF00000001u);
  check(1, 0, kTop, 0, kTop + 1);
  // A fixed seed and unsigned arithmetic that wraps modulo 2^64 make the stream repeatable, so a
  // failing operand can be met again.
  std::uint64_t state = 1;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    // Setting the top bit keeps the divisor at 2^63 or more, which also means that taking up to
    // 256 from it below cannot wrap.
    const std::uint64_t divisor = next() | kTop;
    // Dividends near the divisor's multiples and at random, the high word below the divisor.
    const std::uint64_t high = (i & 1) ? next() % divisor : divisor - 1 - (next() & 0xFF);
    // The shift goes through 0 to 63, so the second factor ranges from full width down to a single
    // bit and the limb product also meets empty upper halves.
    check(next(), next() >> (i & 63), high, next(), divisor);
  }
}

}  // namespace
}  // namespace lab
