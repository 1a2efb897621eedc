// Extended: the 80-bit double-extended real in which every real expression is evaluated.
//
// Layout (10 bytes, little-endian): bits 0..63 significand with an explicit integer bit,
// bits 64..78 exponent with bias 16383, bit 79 sign. Each arithmetic operation rounds once to
// 64 significant bits, to nearest, ties to even. Everything that depends on how Extended is
// implemented stays behind this header.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace lab {

using Extended = long double;

static_assert(LDBL_MANT_DIG == 64, "Extended must be the 80-bit format with a 64-bit significand");
static_assert(LDBL_MAX_EXP == 16384, "Extended must have the 15-bit exponent of the 80-bit format");

// The significand (integer bit included) and the sign-and-exponent word of an Extended value.
struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;  // bit 15 sign, bits 0..14 biased exponent
};

inline ExtendedBits extended_bits(Extended x) {
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &x, sizeof raw);
  ExtendedBits bits{};
  std::memcpy(&bits.significand, raw, 8);
  std::memcpy(&bits.sign_exponent, raw + 8, 2);
  return bits;
}

inline Extended extended_from_bits(ExtendedBits bits) {
  unsigned char raw[sizeof(Extended)] = {};
  std::memcpy(raw, &bits.significand, 8);
  std::memcpy(raw + 8, &bits.sign_exponent, 2);
  Extended x;
  std::memcpy(&x, raw, sizeof x);
  return x;
}

inline constexpr int kExtendedBias = 16383;

}  // namespace lab
