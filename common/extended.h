// Extended: the 80-bit double-extended real in which every real expression is evaluated.
//
// Layout (10 bytes): bits 0..63 significand with an explicit integer bit, bits 64..78 exponent
// with bias 16383, bit 79 sign. Each arithmetic operation rounds once to 64 significant bits,
// to nearest, ties to even. Everything that depends on how Extended is implemented stays
// behind this header.
//
// Two implementations, chosen when the program is built:
//   - the x87 unit's `long double`, where the compiler's long double is that format (x86 with
//     g++, clang or MinGW): the hardware does the arithmetic;
//   - SoftExtended (common/soft_extended.h) everywhere else (aarch64, WebAssembly, compilers
//     whose long double is double or binary128), and on x86 too when the build defines
//     LAB_SOFT_EXTENDED (CMake option of that name), so that both run on one machine.
// They give the same bits and the same fault flags for every operation the programs use.
//
// Constants: a decimal constant that is not exact in binary takes the suffix _ext
// (0.4_ext), which rounds the decimal digits once, directly to Extended, whatever the
// compiler's long double; exact constants may keep the L suffix (0.5L, 30.0L, 0x1p-32L).
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "common/decimal_extended.h"
#include "common/soft_extended.h"

#if !defined(LAB_SOFT_EXTENDED) && (defined(__x86_64__) || defined(__i386__)) && \
    LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define LAB_EXTENDED_X87 1
#else
#define LAB_EXTENDED_X87 0
#endif

namespace lab {

#if LAB_EXTENDED_X87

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

#else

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
  if (bits.significand != 0) bits.sign_exponent = static_cast<std::uint16_t>(bits.sign_exponent - 32);
  return Extended::from_bits(bits);
}

#endif

// 0.4_ext: the Extended value nearest to the decimal, rounded once from its digits.
template <char... kChars>
consteval Extended operator""_ext() {
  constexpr char kText[] = {kChars..., '\0'};
  constexpr soft::DecimalValue kValue = soft::parse_decimal(kText);
  static_assert(kValue.valid, "not a decimal constant inside the Extended range");
  return extended_from_bits(kValue.bits);
}

}  // namespace lab
