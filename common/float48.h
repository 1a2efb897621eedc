// Float48: the 6-byte storage format of every stored real variable.
//
// Bytes 0..5: byte 0 the exponent e with bias 129 (e = 0 means the value 0); bytes 1..4 and
// bits 0..6 of byte 5 the 39-bit fraction f, least significant first; bit 7 of byte 5 the sign.
// Value: (-1)^s * (1 + f / 2^39) * 2^(e - 129), 40 significant bits, magnitudes from 2^-128 to
// (2 - 2^-39) * 2^126. No negative zero, infinity or NaN.
//
// The stored value is kept as the exactly equal double (every Float48 value is one) on the x87,
// and as the equal Extended's bits with the software Extended, so loading it is exact and
// cheap. The only doors are from_extended (the rounding on store), to_extended and from_int32.
#pragma once

#include <array>
#include <cstdint>
#include <source_location>

#include "common/extended.h"

namespace lab {

class Float48 {
 public:
  // +0.
  constexpr Float48() = default;

  // The rounding on store: the 40 leading significand bits, plus one unit when the next bit
  // (the 41st) is set, so ties go away from zero; bits beyond the 41st are ignored. Magnitudes
  // below 2^-128 and both zeros give +0. A result of 2^127 or more ends the run with 205.
  // from_extended(1 + 2^-40) -> 1 + 2^-39;  from_extended(2 - 2^-40) -> 2.
  static Float48 from_extended(Extended x,
                               std::source_location where = std::source_location::current()) {
    Float48Held held;
    if (Float48Held::store(x, held)) [[likely]]
      return Float48(held);
    return from_extended_rest(x, where);
  }

  // Exact.
  static Float48 from_int32(std::int32_t value) { return Float48(Float48Held::from_int32(value)); }

  // Exact.
  Extended to_extended() const { return value_.to_extended(); }

  // Exact: every Float48 value is a double (40 significant bits, exponents -128 to 126).
  double to_double() const { return value_.to_double(); }

  // from_extended read off the bits of the value: the software Extended's path, and on x87
  // builds the second path that tests hold the first to.
  static Float48 from_extended_bits(ExtendedBits bits,
                                    std::source_location where = std::source_location::current()) {
    Float48Parts parts;
    if (float48_parts_of(bits, parts)) [[likely]]
      return Float48(Float48Held::from_parts(parts));
    return from_extended_rest(extended_from_bits(bits), where);
  }

  // The six stored bytes, byte 0 first.
  std::array<std::uint8_t, 6> bytes() const;

  friend bool operator==(Float48 a, Float48 b) { return a.value_ == b.value_; }

 private:
  // The value held, in the form of the Extended backend (common/extended_x87.h,
  // common/extended_soft.h): the exactly equal double on the x87, the equal Extended's bits
  // with the software Extended.
  explicit constexpr Float48(Float48Held value) : value_(value) {}

  // What the common path of the rounding on store leaves: an unnormal after raising invalid, as
  // its conversion on the x87 does, then from_extended_edge.
  static Float48 from_extended_rest(Extended x, std::source_location where);

  // Zeros, vanishing magnitudes, the range limit (205) and values that only an earlier
  // floating-point fault can produce.
  static Float48 from_extended_edge(Extended x, std::source_location where);

  Float48Held value_{};
};

}  // namespace lab
