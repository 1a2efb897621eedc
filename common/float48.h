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
#include <cstring>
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
#if LAB_EXTENDED_X87
    return from_extended_x87(x, where);
#else
    return from_extended_bits(extended_bits(x), where);
#endif
  }

  // Exact.
  static Float48 from_int32(std::int32_t value) {
#if LAB_EXTENDED_X87
    return Float48(static_cast<double>(value));
#else
    return Float48(soft::from_int64(value));
#endif
  }

  // Exact.
  Extended to_extended() const {
#if LAB_EXTENDED_X87
    return static_cast<Extended>(value_);
#else
    return extended_from_bits(value_);
#endif
  }

  // Exact: every Float48 value is a double (40 significant bits, exponents -128 to 126).
  double to_double() const {
#if LAB_EXTENDED_X87
    return value_;
#else
    return soft::to_double(value_).value;  // exact, so with no flag
#endif
  }

  // from_extended read off the bits of the value: the software Extended's path, and on x87
  // builds the second path that tests hold the first to.
  static Float48 from_extended_bits(ExtendedBits bits,
                                    std::source_location where = std::source_location::current()) {
    const int exponent = (bits.sign_exponent & 0x7FFF) - kExtendedBias;
    // Unbiased exponents -127..126 of values with their integer bit store here; the rest take
    // the slow path, an unnormal after raising invalid as its conversion on the x87 does.
    if (static_cast<unsigned>(exponent + 127) > 253u || (bits.significand >> 63) == 0)
        [[unlikely]] {
      if ((bits.sign_exponent & 0x7FFF) != 0 && (bits.significand >> 63) == 0) {
        soft::thread_flags |= soft::kFlagInvalid;
      }
      return from_extended_edge(extended_from_bits(bits), where);
    }
    std::uint64_t kept = (bits.significand >> 24) + ((bits.significand >> 23) & 1u);
    int stored_exponent = exponent;
    if (kept >> 40) {  // the rounding carried out of the 40 bits
      kept >>= 1;
      if (++stored_exponent > 126) [[unlikely]] {
        return from_extended_edge(extended_from_bits(bits), where);
      }
    }
    return from_parts(bits.sign_exponent >> 15, stored_exponent, kept);
  }

  // The six stored bytes, byte 0 first.
  std::array<std::uint8_t, 6> bytes() const;

  friend bool operator==(Float48 a, Float48 b) { return a.value_ == b.value_; }

 private:
  // The value held: on the x87 the exactly equal double (every Float48 value is one), which
  // loads cheaply; with the software Extended the equal Extended's bits, which load as they
  // are. Zero is +0 in both.
#if LAB_EXTENDED_X87
  using Held = double;
#else
  using Held = ExtendedBits;
#endif
  explicit constexpr Float48(Held value) : value_(value) {}

  // The value (-1)^sign * kept * 2^(exponent - 39), kept holding the 40 significant bits.
  static Float48 from_parts(unsigned sign, int exponent, std::uint64_t kept) {
#if LAB_EXTENDED_X87
    const std::uint64_t pattern = (std::uint64_t{sign} << 63) |
                                  (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                                  ((kept & ((std::uint64_t{1} << 39) - 1)) << 13);
    return Float48(double_from_bits(pattern));
#else
    const auto sign_exponent =
        static_cast<std::uint16_t>((sign << 15) | static_cast<unsigned>(exponent + kExtendedBias));
    return Float48(ExtendedBits{kept << 24, sign_exponent});
#endif
  }

#if LAB_EXTENDED_X87
  static double double_from_bits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  // The rounding on store for the x87 Extended.
  static Float48 from_extended_x87(Extended x, std::source_location where) {
    // The value goes through the nearest double (a 64-bit store, cheap to reload, unlike the
    // 80-bit format), whose 53 bits hold the 41 that decide. That first rounding can carry into
    // the 41st bit only when it runs through bits 42 to 53 all set, and then the double lies
    // exactly on a tie of the 40-bit rounding: only there is the Extended value consulted.
    const double nearest = static_cast<double>(x);
    std::uint64_t bits;
    std::memcpy(&bits, &nearest, sizeof bits);
    const std::uint64_t biased = (bits >> 52) & 0x7FF;
    // Unbiased exponents -127..126 store here; the rest, and the lowest binade, whose nearest
    // double may have rounded up out of the range below it, take the slow path.
    if (biased - (1023 - 127) > 253u) [[unlikely]] return from_extended_edge(x, where);
    constexpr std::uint64_t kDropped = (std::uint64_t{1} << 13) - 1;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 12;
    std::uint64_t rounded = (bits + kHalf) & ~kDropped;  // a carry runs into the exponent
    if ((bits & kDropped) == kHalf) [[unlikely]] {
      const Extended magnitude = x < 0 ? -x : x;
      if (magnitude < (nearest < 0 ? -static_cast<Extended>(nearest)
                                   : static_cast<Extended>(nearest))) {
        rounded = bits & ~kDropped;  // below the tie: the double rounded up into it
      }
    }
    if (((rounded >> 52) & 0x7FF) > 1023 + 126) [[unlikely]] return from_extended_edge(x, where);
    return Float48(double_from_bits(rounded));
  }
#endif

  // Zeros, vanishing magnitudes, the range limit (205) and values that only an earlier
  // floating-point fault can produce.
  static Float48 from_extended_edge(Extended x, std::source_location where);

  Held value_{};
};

}  // namespace lab
