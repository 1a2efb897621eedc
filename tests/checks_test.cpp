/*
 * Holds the checked integer arithmetic, the conversions, the square root and the floating-point
 * fault check to the run error number each must raise, or to the exact result. Failures travel as
 * exceptions: failure_of runs an action and turns a RunFailure into its number, so that a test can
 * compare plain integers. The floating-point tests also share the thread's sticky status flags,
 * which operations set and check_fp turns into one error. The fault test therefore clears them at
 * both ends, and its steps rely on each report leaving no fault for the next.
 */
#include "common/checks.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>

#include "common/float48.h"
#include "tests/extended_test_math.h"

namespace lab {
namespace {

// Returns 0 when the action ends normally, and drops any value it computed. Only RunFailure is
// caught, so another exception type still reaches the test framework.
int failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunFailure& failure) {
    return failure.number;
  }
  return 0;
}

TEST(Checks, IntegerChecks) {
  EXPECT_EQ(failure_of([] { add_u16(65535, 1); }), kErrorIntegerOverflow);
  EXPECT_EQ(failure_of([] { sub_u16(0, 1); }), kErrorIntegerOverflow);
  EXPECT_EQ(add_u16(2026, 63509), 65535);
  EXPECT_EQ(failure_of([] { sub_i16(-32768, 1); }), kErrorIntegerOverflow);
  EXPECT_EQ(failure_of([] { add_i16(32767, 1); }), kErrorIntegerOverflow);
  EXPECT_EQ(sub_i16(4, 5), -1);
  EXPECT_EQ(failure_of([] { add_i32(2147483647, 1); }), kErrorIntegerOverflow);
  EXPECT_EQ(failure_of([] { sub_i32(-2147483647 - 1, 1); }), kErrorIntegerOverflow);
  // 65536 * 32768 is 2^31, one above the largest 32-bit value; the negated product below is
  // exactly the smallest one and must pass.
  EXPECT_EQ(failure_of([] { mul_i32(65536, 32768); }), kErrorIntegerOverflow);
  EXPECT_EQ(mul_i32(-65536, 32768), -2147483647 - 1);
  EXPECT_EQ(failure_of([] { check_range(65536, kVariantRange); }), kErrorRange);
  EXPECT_EQ(failure_of([] { check_range(-1, kVariantRange); }), kErrorRange);
  EXPECT_EQ(check_range(65535, kVariantRange), 65535);
}

// The range applies to the chopped value, not to the operand: 2147483647.99 lies above the largest
// integer yet chops to it, and -2147483648.9 chops to the smallest.
TEST(Checks, TruncInt32ChopsTowardZero) {
  struct Case {
    Extended in;
    std::int32_t out;
  };
  for (const Case c : {Case{2147483647.99_ext, 2147483647}, Case{-0.7_ext, 0}, Case{-2.5L, -2},
                       Case{2.9_ext, 2}, Case{-2147483648.9_ext, -2147483647 - 1}}) {
    SCOPED_TRACE(static_cast<double>(c.in));
    EXPECT_EQ(trunc_int32(c.in), c.out);
  }
  EXPECT_EQ(failure_of([] { trunc_int32(2147483648.0L); }), kErrorInvalidOperation);
  EXPECT_EQ(failure_of([] { trunc_int32(-2147483649.0L); }), kErrorInvalidOperation);
  // The chop is local: the next operation still rounds to nearest.
  volatile Extended one = 1.0L;
  // The addend is three quarters of the spacing 2^-63 above 1, so rounding to nearest gives 1 +
  // 2^-63, while a chopping mode left behind would give 1 and a difference of 0.
  EXPECT_EQ((one + 0x1.8p-64L) - one, Extended{0x1p-63L});
}

TEST(Checks, ChopWithoutModeSwitchEqualsTheConversion) {
  // Both ways of chopping: FISTTP where the processor has it, the language's conversion else.
  for (const Extended x : std::initializer_list<Extended>{
           0.0L, -0.0L, 0.9999999999_ext, -0.9999999999_ext, 1e9L + 0.5L, -1e9L - 0.5L,
           2147483647.99_ext, -2147483648.99_ext, 12345.5L, -12345.5L}) {
    SCOPED_TRACE(static_cast<double>(x));
    EXPECT_EQ(chop_int32(x), static_cast<std::int32_t>(x));
  }
}

TEST(Checks, SquareRoot) {
  EXPECT_EQ(sqrt_extended(0.0L), Extended{0.0L});
  // Zeros of both signs compare equal, so only the sign bit can show that -0 came back.
  EXPECT_TRUE(test::signbit(sqrt_extended(-0.0L)));
  EXPECT_EQ(sqrt_extended(2.25L), Extended{1.5L});
  EXPECT_EQ(failure_of([] { sqrt_extended(-0x1p-16000L); }), kErrorInvalidOperation);
}

TEST(Checks, FloatingPointFaultsByPrecedence) {
  clear_fp_flags();
  volatile Extended zero = 0.0L;
  volatile Extended one = 1.0L;
  volatile Extended huge = 0x1p16383L;
  volatile Extended tiny = 0x1p-16000L;
  volatile Extended sink;
  EXPECT_EQ(failure_of([&] {
              sink = one / zero;
              check_fp();
            }),
            kErrorDivisionByZero);
  EXPECT_EQ(failure_of([&] {
              sink = zero / zero;
              check_fp();
            }),
            kErrorInvalidOperation);
  EXPECT_EQ(failure_of([&] {
              sink = huge * huge;
              check_fp();
            }),
            kErrorFloatOverflow);
  // Several faults pending: invalid first, then division by zero.
  EXPECT_EQ(failure_of([&] {
              sink = one / zero;
              sink = huge * huge;
              sink = zero / zero;
              check_fp();
            }),
            kErrorInvalidOperation);
  // The same precedence with the overflow raised first: the order in which faults occur does not
  // decide the report.
  EXPECT_EQ(failure_of([&] {
              sink = huge * huge;
              sink = one / zero;
              check_fp();
            }),
            kErrorDivisionByZero);
  // Underflow and inexact results are not faults.
  EXPECT_EQ(failure_of([&] {
              sink = tiny * tiny;
              sink = one / 3.0L;
              check_fp();
            }),
            0);
  // Faults of double arithmetic (the SSE unit's flags) count as well, and a report clears them.
  volatile double zero_d = 0.0;
  volatile double huge_d = 0x1p1023;
  volatile double sink_d;
  EXPECT_EQ(failure_of([&] {
              sink_d = 1.0 / zero_d;
              check_fp();
            }),
            kErrorDivisionByZero);
  EXPECT_EQ(failure_of([&] {
              sink_d = zero_d / zero_d;
              check_fp();
            }),
            kErrorInvalidOperation);
  EXPECT_EQ(failure_of([&] {
              sink_d = huge_d * huge_d;
              check_fp();
            }),
            kErrorFloatOverflow);
  // The overflow is raised in double arithmetic and the invalid operation in Extended, so
  // precedence has to hold across both sets of flags.
  EXPECT_EQ(failure_of([&] {
              sink_d = huge_d * huge_d;
              sink = zero / zero;
              check_fp();
            }),
            kErrorInvalidOperation);
  // Nothing is computed here; a 0 shows that the report just before left no fault pending.
  EXPECT_EQ(failure_of([] { check_fp(); }), 0);
  // A store of the infinity that a division by zero made reports that division.
  EXPECT_EQ(failure_of([&] { Float48::from_extended(one / zero); }), kErrorDivisionByZero);
  EXPECT_EQ(failure_of([&] { trunc_int32(zero / zero); }), kErrorInvalidOperation);
  clear_fp_flags();
}

}  // namespace
}  // namespace lab
