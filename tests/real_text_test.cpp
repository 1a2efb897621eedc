/*
 * Checks extended_text, which writes an extended real as a whole number or, from some size on, in
 * scientific form. Fixed cases pin the rounding, the signs and the change of form; random integers
 * are compared with std::to_string.
 */
#include "common/real_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <random>
#include <string>

#include "common/fpu.h"

namespace lab {
namespace {

TEST(RealText, WorkedValues) {
  struct Case {
    Extended in;
    const char* text;
  };
  // Values are rounded to 18 significant digits and then to a whole number, halves away from zero.
  // So 0.5 - 2^-64 first becomes 0.500000000000000000 and then 1, while 0.4999999 gives 0. The
  // sign survives a result of zero.
  const Case cases[] = {
      {1234.0L, "1234"},
      {-1234.0L, "-1234"},
      {10000000000.0L, "10000000000"},
      {0.0L, "0"},
      {-0.0L, "-0"},
      {2.5L, "3"},
      {3.5L, "4"},
      {-2.5L, "-3"},
      {1.5L, "2"},
      {0.5L, "1"},
      {-0.5L, "-1"},
      {9.5L, "10"},
      {99.5L, "100"},
      {0.3_ext, "0"},
      {-0.3_ext, "-0"},
      {0.4999999_ext, "0"},
      {0.5L - 0x1p-64L, "1"},
      {2.5L - 0x1p-62L, "3"},
      {123456789012345678901.0_ext, "123456789012345679000"},
      {1e36_ext, " 1.00000000000000000E+0036"},
      {-1e36_ext, "-1.00000000000000000E+0036"},
      {1e35_ext, "100000000000000000000000000000000000"},
      {2147483647.0L, "2147483647"},
      {-2147483648.0L, "-2147483648"},
      {999999999999999999.0L, "999999999999999999"},
      {0x1p-16400L, "0"},
      {-0x1p-16400L, "-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(extended_text(c.in), c.text);
  }
}

TEST(RealText, IntegersBelow10To18AreTheirDecimalText) {
  std::mt19937_64 bits(7);
  for (int i = 0; i < 20000; ++i) {
    // Below 10^18 a value has at most 18 digits and fits the 64-bit significand, so no rounding
    // can change it.
    const std::int64_t magnitude = static_cast<std::int64_t>(bits() % 1000000000000000000ull);
    const std::int64_t v = (i % 2) ? -magnitude : magnitude;
    const Extended x = static_cast<Extended>(v);
    ASSERT_EQ(extended_text(x), std::to_string(v)) << v;
  }
}

TEST(RealText, LeavesNoFaultFlagsBehind) {
  // Floating-point flags are sticky, so those of earlier work must be cleared before the
  // conversions.
  clear_fp_flags();
  extended_text(1e4000_ext);
  extended_text(0x1p-16000L);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  EXPECT_EQ(soft::thread_flags, 0u);
}

}  // namespace
}  // namespace lab
