#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "web/compat/shortest_text.h"

namespace {

std::string native_text(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string compat_text(double value) {
  char text[64];
  const auto result = lab_compat::shortest_text(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The page's text of a double (WebAssembly has no std::to_chars of a double) is the native
// library's, which the key's numbers go through: worked cases, where the two forms and the
// closest of several shortest texts are decided, then every power of 2 and its neighbours, and
// random bit patterns, whole numbers, values near powers of 2 and halves and quarters of large
// whole numbers (where two shortest texts can be equally close).
TEST(ShortestText, TheNativeLibrarysText) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {1e20, "1e+20"},
      {0.001, "0.001"},
      {1e-5, "1e-05"},
      {123456.0, "123456"},
      {-0.0, "-0"},
      {0x1p62, "4611686018427387904"},        // the exact whole number, not ...7900
      {0x1p-1017, "7.120236347223045e-307"},  // shortest only above the power of 2
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0x1p50 + 0.25, "1125899906842624.2"},  // .2 and .3 equally close: the even digit
      {0x1p50 + 0.75, "1125899906842624.8"},
      {0x1p70, "1180591620717411303424"},  // whole beyond 2^64, as long as the scientific form
      {9.999999999999999e22, "1e+23"},     // shortest digits rounded up to a power of 10
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compat_text(c.value), c.text) << std::hexfloat << c.value;
    EXPECT_EQ(native_text(c.value), c.text) << std::hexfloat << c.value;
  }
  for (int e = -1074; e <= 1023; ++e) {
    const double power = std::ldexp(1.0, e);
    for (const double value :
         {power, std::nextafter(power, 0.0), std::nextafter(power, 2 * power)}) {
      if (!std::isfinite(value)) continue;
      ASSERT_EQ(compat_text(value), native_text(value)) << std::hexfloat << value;
    }
  }
  std::mt19937_64 bits(7);
  for (int i = 0; i < 20000; ++i) {
    const double patterns[] = {
        std::bit_cast<double>(bits()),
        static_cast<double>(bits() >> (bits() % 64)),
        std::ldexp(1.0 + static_cast<double>(bits() % 16) / 1024,
                   static_cast<int>(bits() % 2098) - 1074),
        std::ldexp(static_cast<double>(bits() >> 11), -static_cast<int>(bits() % 4)),
    };
    for (const double value : patterns) {
      if (!std::isfinite(value)) continue;
      ASSERT_EQ(compat_text(value), native_text(value)) << std::hexfloat << value;
    }
  }
}

}  // namespace
