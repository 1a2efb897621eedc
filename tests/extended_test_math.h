// The few functions of the math library that tests apply to Extended values, computed from the
// bits so that they mean the same on either implementation of Extended. Finite arguments
// only (the tests' models never see an infinity or a NaN).
#pragma once

#include <cstdint>
#include <ostream>

#include "common/extended.h"

namespace lab::test {

inline bool signbit(Extended x) { return (extended_bits(x).sign_exponent & 0x8000u) != 0; }
inline Extended fabs(Extended x) { return abs_extended(x); }
inline Extended sqrt(Extended x) { return sqrt_rounded(x); }

// The unbiased exponent e of a normal value: 2^e <= |x| < 2^(e+1).
inline int ilogb(Extended x) { return (extended_bits(x).sign_exponent & 0x7FFF) - kExtendedBias; }

// x * 2^n for a normal x and a normal result.
inline Extended ldexp(Extended x, int n) {
  ExtendedBits bits = extended_bits(x);
  bits.sign_exponent = static_cast<std::uint16_t>(bits.sign_exponent + n);
  return extended_from_bits(bits);
}

// x chopped to an integral value.
inline Extended trunc(Extended x) {
  ExtendedBits bits = extended_bits(x);
  const int e = (bits.sign_exponent & 0x7FFF) - kExtendedBias;
  if (e >= 63) return x;
  if (e < 0)
    return extended_from_bits({0, static_cast<std::uint16_t>(bits.sign_exponent & 0x8000)});
  bits.significand &= ~((std::uint64_t{1} << (63 - e)) - 1);
  return extended_from_bits(bits);
}

// The neighbour of a normal, non-zero x toward `toward`, inside x's binade or at its edge.
inline Extended nextafter(Extended x, Extended toward) {
  if (x == toward) return x;
  ExtendedBits bits = extended_bits(x);
  const bool away_from_zero = (x < toward) != signbit(x);
  if (away_from_zero) {
    if (++bits.significand == 0) {
      bits.significand = std::uint64_t{1} << 63;
      ++bits.sign_exponent;
    }
  } else if (bits.significand == (std::uint64_t{1} << 63)) {
    bits.significand = ~std::uint64_t{0};
    --bits.sign_exponent;
  } else {
    --bits.significand;
  }
  return extended_from_bits(bits);
}

}  // namespace lab::test
