// A Float48 value as its parts, and the rounding on store read off an Extended's bits: what
// both Extended backends and Float48 share (common/float48.h describes the format).
#pragma once

#include <cstdint>

#include "common/soft_extended.h"

namespace lab {

// (-1)^sign * kept * 2^(exponent - 39), kept holding the 40 significant bits (bit 39 set), or
// +0 when kept is 0.
struct Float48Parts {
  unsigned sign;
  int exponent;
  std::uint64_t kept;
};

// The rounding on store of a value whose result lies inside the range: the 40 leading
// significand bits, plus one unit when the 41st is set. False for everything else (zeros,
// magnitudes outside 2^-127 .. 2^127, unnormals, infinities, NaNs), which the edge path takes.
constexpr bool float48_parts_of(ExtendedBits bits, Float48Parts& out) {
  const int exponent = (bits.sign_exponent & 0x7FFF) - kExtendedBias;
  if (static_cast<unsigned>(exponent + 127) > 253u || (bits.significand >> 63) == 0) {
    return false;
  }
  std::uint64_t kept = (bits.significand >> 24) + ((bits.significand >> 23) & 1u);
  int stored_exponent = exponent;
  if (kept >> 40) {  // the rounding carried out of the 40 bits
    kept >>= 1;
    if (++stored_exponent > 126) return false;
  }
  out = Float48Parts{static_cast<unsigned>(bits.sign_exponent >> 15), stored_exponent, kept};
  return true;
}

}  // namespace lab
