// The x87 backend of Extended: the unit's own long double, on x86-64 where the compiler's long
// double is the 80-bit format (g++, clang, MinGW-w64). Chosen by common/extended.h.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "common/float48_parts.h"
#include "common/soft_extended.h"

namespace lab {

using Extended = long double;
inline constexpr bool kExtendedIsSoft = false;

static_assert(LDBL_MANT_DIG == 64, "Extended must be the 80-bit format with a 64-bit significand");
static_assert(LDBL_MAX_EXP == 16384, "Extended must have the 15-bit exponent of the 80-bit format");
static_assert(sizeof(long double) >= 10, "the 80-bit format takes ten bytes");

namespace extended_detail {
// The bytes of an x87 long double: the ten of the value, then padding.
struct LongDoubleBytes {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::uint16_t padding[(sizeof(long double) - 10) / 2];
};
static_assert(sizeof(LongDoubleBytes) == sizeof(long double));
}  // namespace extended_detail

inline ExtendedBits extended_bits(Extended x) {
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &x, sizeof raw);
  ExtendedBits bits{};
  std::memcpy(&bits.significand, raw, 8);
  std::memcpy(&bits.sign_exponent, raw + 8, 2);
  return bits;
}

constexpr Extended extended_from_bits(ExtendedBits bits) {
  return std::bit_cast<long double>(
      extended_detail::LongDoubleBytes{bits.significand, bits.sign_exponent, {}});
}

// |x|, exact.
inline Extended abs_extended(Extended x) { return __builtin_fabsl(x); }
// The square root rounded once (no check of the argument; see sqrt_extended).
inline Extended sqrt_rounded(Extended x) { return __builtin_sqrtl(x); }
// x rounded to an integral value, ties to even, raising no flag.
inline Extended round_to_integral(Extended x) { return __builtin_nearbyintl(x); }
// k / 2^32, exact, raising no flag: a draw's fraction, a centred deviate.
inline Extended over_2_to_32(std::int64_t k) { return static_cast<Extended>(k) * 0x1p-32L; }

// Invalid, division by zero and overflow pending from the Extended operations of the calling
// thread: bits 0, 2 and 3 of the x87 status word, read inline (the test follows every attempt
// of a rejection loop, and a library call costs more than a screened attempt's arithmetic).
inline int extended_unit_faults() {
  std::uint16_t x87_status;
  asm volatile("fnstsw %0" : "=m"(x87_status) : : "memory");
  return x87_status & 0x0D;
}

// The x87 control word: all six faults masked (bits 0..5), precision 64 bits (bits 8..9 = 11),
// rounding to nearest (bits 10..11 = 00).
inline void settle_extended_unit() {
  const std::uint16_t control = 0x037F;
  asm volatile("fldcw %0" : : "m"(control));
}

namespace extended_detail {
// FISTTP (with SSE3) chops without switching the x87 rounding mode, which costs far more than
// the conversion itself on some processors.
inline const bool kHasFisttp = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse3") != 0;
}();
}  // namespace extended_detail

// x chopped toward zero; x must lie inside the signed 32-bit range.
inline std::int32_t chop_int32(Extended x) {
  if (extended_detail::kHasFisttp) {
    std::int32_t result;
    asm("fisttpl %0" : "=m"(result) : "t"(x) : "st");
    return result;
  }
  return static_cast<std::int32_t>(x);
}

// x chopped toward zero into `chopped` when it lies inside the signed 32-bit range; false
// (leaving the rest to the caller) otherwise, NaN included.
[[gnu::always_inline]] inline bool chop_int32_inside(Extended x, std::int32_t& chopped) {
  if (!(x > -2147483649.0L && x < 2147483648.0L)) [[unlikely]]
    return false;
  chopped = chop_int32(x);
  return true;
}

// The value a Float48 holds: the exactly equal double (every Float48 value is one), which
// loads cheaply, unlike the 80-bit format. Zero is +0.
class Float48Held {
 public:
  constexpr Float48Held() = default;

  static Float48Held from_parts(Float48Parts parts) {
    return Float48Held(
        std::bit_cast<double>((std::uint64_t{parts.sign} << 63) |
                              (static_cast<std::uint64_t>(parts.exponent + 1023) << 52) |
                              ((parts.kept & ((std::uint64_t{1} << 39) - 1)) << 13)));
  }
  static Float48Held from_int32(std::int32_t value) {
    return Float48Held(static_cast<double>(value));
  }
  Extended to_extended() const { return static_cast<Extended>(value_); }
  double to_double() const { return value_; }
  Float48Parts parts() const {
    if (value_ == 0.0) return Float48Parts{0, 0, 0};
    const auto bits = std::bit_cast<std::uint64_t>(value_);
    return Float48Parts{static_cast<unsigned>(bits >> 63),
                        static_cast<int>((bits >> 52) & 0x7FF) - 1023,
                        ((bits >> 13) & ((std::uint64_t{1} << 39) - 1)) | (std::uint64_t{1} << 39)};
  }

  // The rounding on store of a result inside the range; false leaves x to the edge path.
  static bool store(Extended x, Float48Held& out) {
    // The value goes through the nearest double (a 64-bit store, cheap to reload, unlike the
    // 80-bit format), whose 53 bits hold the 41 that decide. That first rounding can carry into
    // the 41st bit only when it runs through bits 42 to 53 all set, and then the double lies
    // exactly on a tie of the 40-bit rounding: only there is the Extended value consulted.
    const double nearest = static_cast<double>(x);
    const auto bits = std::bit_cast<std::uint64_t>(nearest);
    const std::uint64_t biased = (bits >> 52) & 0x7FF;
    // Unbiased exponents -127..126 store here; the rest, and the lowest binade, whose nearest
    // double may have rounded up out of the range below it, take the edge path.
    if (biased - (1023 - 127) > 253u) [[unlikely]]
      return false;
    constexpr std::uint64_t kDropped = (std::uint64_t{1} << 13) - 1;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 12;
    std::uint64_t rounded = (bits + kHalf) & ~kDropped;  // a carry runs into the exponent
    if ((bits & kDropped) == kHalf) [[unlikely]] {
      const Extended magnitude = x < 0 ? -x : x;
      if (magnitude <
          (nearest < 0 ? -static_cast<Extended>(nearest) : static_cast<Extended>(nearest))) {
        rounded = bits & ~kDropped;  // below the tie: the double rounded up into it
      }
    }
    if (((rounded >> 52) & 0x7FF) > 1023 + 126) [[unlikely]]
      return false;
    out = Float48Held(std::bit_cast<double>(rounded));
    return true;
  }

  friend bool operator==(Float48Held a, Float48Held b) { return a.value_ == b.value_; }

 private:
  explicit constexpr Float48Held(double value) : value_(value) {}
  double value_ = 0.0;
};

}  // namespace lab
