// The software backend of Extended (common/soft_extended.h): on every processor without the
// x87 unit, and on x86 too when the build defines LAB_SOFT_EXTENDED. Chosen by
// common/extended.h.
#pragma once

#include <cstdint>

#include "common/float48_parts.h"
#include "common/soft_extended.h"

namespace lab {

using Extended = SoftExtended;
inline constexpr bool kExtendedIsSoft = true;

constexpr ExtendedBits extended_bits(Extended x) { return x.bits(); }
constexpr Extended extended_from_bits(ExtendedBits bits) { return Extended::from_bits(bits); }

inline Extended abs_extended(Extended x) {
  ExtendedBits bits = x.bits();
  bits.sign_exponent &= 0x7FFF;
  return Extended::from_bits(bits);
}
inline Extended sqrt_rounded(Extended x) {
  const soft::Result r = soft::square_root(x.bits());
  soft::thread_flags |= r.flags;
  return Extended::from_bits(r.value);
}
inline Extended round_to_integral(Extended x) {
  return Extended::from_bits(soft::round_to_integral(x.bits()));
}
// k / 2^32, exact, raising no flag: the integer's bits with the exponent lowered by 32, the
// product that the multiplication by 2^-32 would round to without rounding.
LAB_SOFT_INLINE constexpr Extended over_2_to_32(std::int64_t k) {
  ExtendedBits bits = soft::from_int64(k);
  if (bits.significand != 0)
    bits.sign_exponent = static_cast<std::uint16_t>(bits.sign_exponent - 32);
  return Extended::from_bits(bits);
}

// Invalid, division by zero and overflow pending from the Extended operations of the calling
// thread: its sticky flags, at the bit positions of the x87 status word.
inline int extended_unit_faults() { return static_cast<int>(soft::thread_flags & 0x0Du); }

// Nothing to settle: the software Extended always rounds to 64 bits, to nearest.
inline void settle_extended_unit() {}

// x chopped toward zero, with the flags of FISTTP (inexact for a dropped fraction); x must lie
// inside the signed 32-bit range.
inline std::int32_t chop_int32(Extended x) {
  const soft::IntegerResult r = soft::chop_to_integer(x.bits(), 32);
  soft::thread_flags |= r.flags;
  return static_cast<std::int32_t>(r.value);
}

// x chopped toward zero into `chopped` for magnitudes below 2^31 with the integer bit set,
// straight from the bits as FISTTP does, inexact when a fraction is dropped; false (leaving
// the rest to the caller: zeros, subnormals, magnitudes of 2^31 and above, infinities, NaNs and
// refused encodings) otherwise.
LAB_SOFT_INLINE bool chop_int32_inside(Extended x, std::int32_t& chopped) {
  const ExtendedBits bits = x.bits();
  const unsigned e = (bits.sign_exponent & 0x7FFFu) - unsigned{kExtendedBias};
  if (e < 31u && (bits.significand >> 63) != 0) [[likely]] {  // 1 <= |x| < 2^31
    const unsigned kept = e + 1;                              // 1 .. 31 bits of the whole part
    const auto magnitude = static_cast<std::int32_t>(bits.significand >> (64 - kept));
    soft::thread_flags |= (bits.significand << kept) != 0 ? soft::kFlagInexact : 0u;
    chopped = (bits.sign_exponent & 0x8000) != 0 ? -magnitude : magnitude;
    return true;
  }
  if (static_cast<int>(e) < 0 && (bits.significand >> 63) != 0) {  // 0 < |x| < 1
    soft::thread_flags |= soft::kFlagInexact;
    chopped = 0;
    return true;
  }
  return false;
}

// The value a Float48 holds: the equal Extended's bits, which load as they are. Zero is +0.
class Float48Held {
 public:
  constexpr Float48Held() = default;

  static constexpr Float48Held from_parts(Float48Parts parts) {
    const auto sign_exponent = static_cast<std::uint16_t>(
        (parts.sign << 15) | static_cast<unsigned>(parts.exponent + kExtendedBias));
    return Float48Held(ExtendedBits{parts.kept << 24, sign_exponent});
  }
  static Float48Held from_int32(std::int32_t value) { return Float48Held(soft::from_int64(value)); }
  Extended to_extended() const { return extended_from_bits(value_); }
  double to_double() const { return soft::to_double(value_).value; }  // exact, so with no flag
  Float48Parts parts() const {
    if (value_.significand == 0) return Float48Parts{0, 0, 0};
    return Float48Parts{static_cast<unsigned>(value_.sign_exponent >> 15),
                        (value_.sign_exponent & 0x7FFF) - kExtendedBias, value_.significand >> 24};
  }

  // The rounding on store of a result inside the range, read off the bits; false leaves x to
  // the edge path.
  LAB_SOFT_INLINE static bool store(Extended x, Float48Held& out) {
    Float48Parts parts;
    if (!float48_parts_of(x.bits(), parts)) [[unlikely]]
      return false;
    out = from_parts(parts);
    return true;
  }

  friend bool operator==(Float48Held a, Float48Held b) { return a.value_ == b.value_; }

 private:
  explicit constexpr Float48Held(ExtendedBits value) : value_(value) {}
  ExtendedBits value_{};
};

}  // namespace lab
