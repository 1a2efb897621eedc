// The 80-bit double-extended format in integer arithmetic: the software Extended.
//
// A value is ExtendedBits: the 64-bit significand with its explicit integer bit (bit 63) and
// the sign-and-exponent word (bit 15 sign, bits 0..14 the exponent with bias 16383). Each
// operation below unpacks its operands, computes its result exactly (or with a sticky bit
// standing for everything below the bits it keeps) and hands it to round_pack, the one routine
// that rounds to 64 bits (to nearest, ties to even) and knows overflow, underflow and the
// flags. Operations return their flags with the value; nothing here touches global state.
//
// The answers are those of the x87 unit in 64-bit precision, rounding to nearest, every fault
// masked: the default NaN (negative, quiet, significand C000000000000000) for an invalid
// operation, a NaN operand passed on quietened (of two, the one of larger significand),
// subnormal operands used at their value (raising the denormal flag), and unnormals (integer
// bit clear above the lowest exponent), pseudo-infinities and pseudo-NaNs refused as invalid.
// Tininess is detected after rounding; underflow is raised for a tiny result that is inexact.
//
// SoftExtended wraps the operations in the operators of a real type and gathers their flags
// into the calling thread's sticky flags (thread_flags), which the floating-point environment
// (common/fpu.h) tests as it tests the hardware's.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

#include "common/processor.h"

// The operations' common paths are inlined into their callers, the rare ones (special operands,
// results outside the normal range) kept out of line, so that the arithmetic of a generator
// compiles to a few integer instructions per operation.
#define LAB_SOFT_INLINE [[gnu::always_inline]] inline
#define LAB_SOFT_OUTLINE [[gnu::noinline]]

namespace lab {

// The significand (integer bit included) and the sign-and-exponent word of an Extended value.
struct ExtendedBits {
  std::uint64_t significand;
  std::uint16_t sign_exponent;  // bit 15 sign, bits 0..14 biased exponent
  friend constexpr bool operator==(ExtendedBits, ExtendedBits) = default;
};

inline constexpr int kExtendedBias = 16383;

namespace soft {

// Status flags, at the bit positions of the x87 status word.
inline constexpr unsigned kFlagInvalid = 0x01;
inline constexpr unsigned kFlagDenormal = 0x02;
inline constexpr unsigned kFlagDivideByZero = 0x04;
inline constexpr unsigned kFlagOverflow = 0x08;
inline constexpr unsigned kFlagUnderflow = 0x10;
inline constexpr unsigned kFlagInexact = 0x20;

struct Result {
  ExtendedBits value;
  unsigned flags;
};

inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;  // of an `extra` word
inline constexpr int kMaxExponent = 0x7FFF;
inline constexpr ExtendedBits kDefaultNaN{0xC000000000000000u, 0xFFFF};

constexpr ExtendedBits pack(bool sign, int exponent, std::uint64_t significand) {
  return ExtendedBits{significand, static_cast<std::uint16_t>((sign ? 0x8000 : 0) | exponent)};
}
constexpr bool sign_of(ExtendedBits x) { return (x.sign_exponent >> 15) != 0; }
constexpr int exponent_of(ExtendedBits x) { return x.sign_exponent & kMaxExponent; }

// A finite value with its integer bit set and a non-zero exponent: the operands of the fast
// paths.
constexpr bool is_normal(ExtendedBits x) {
  return static_cast<unsigned>(exponent_of(x) - 1) < 0x7FFEu && (x.significand >> 63) != 0;
}
// Both operands normal, tested with one branch: the exponent field doubled, plus 2, lies at 4
// or above (modulo 2^16) exactly when it is neither 0 nor 0x7FFF.
constexpr bool both_normal(ExtendedBits a, ExtendedBits b) {
  const auto field_a = static_cast<std::uint16_t>((a.sign_exponent << 1) + 2);
  const auto field_b = static_cast<std::uint16_t>((b.sign_exponent << 1) + 2);
  return ((a.significand & b.significand) >> 63) != 0 && field_a >= 4 && field_b >= 4;
}
constexpr bool is_nan(ExtendedBits x) {
  return exponent_of(x) == kMaxExponent && (x.significand >> 63) != 0 && (x.significand << 1) != 0;
}
constexpr bool is_signaling_nan(ExtendedBits x) {
  return is_nan(x) && (x.significand & (std::uint64_t{1} << 62)) == 0;
}
constexpr bool is_infinity(ExtendedBits x) {
  return exponent_of(x) == kMaxExponent && x.significand == kIntegerBit;
}
// Encodings the x87 refuses as operands: unnormals, pseudo-infinities and pseudo-NaNs.
constexpr bool is_unsupported(ExtendedBits x) {
  return exponent_of(x) != 0 && (x.significand >> 63) == 0;
}
constexpr bool is_zero(ExtendedBits x) { return exponent_of(x) == 0 && x.significand == 0; }
// Subnormals and pseudo-denormals (exponent 0, integer bit set): both have the value
// significand * 2^(1 - 16383 - 63).
constexpr bool is_denormal(ExtendedBits x) { return exponent_of(x) == 0 && x.significand != 0; }

namespace detail {

__extension__ typedef unsigned __int128 Uint128;

constexpr int leading_zeros(std::uint64_t x) { return std::countl_zero(x); }

// A finite non-zero operand as exponent and significand with its integer bit set; a subnormal
// or pseudo-denormal operand gets an exponent of 1 or less.
struct Unpacked {
  bool sign;
  int exponent;
  std::uint64_t significand;
};
constexpr Unpacked unpack_finite(ExtendedBits x) {
  const int exponent = exponent_of(x);
  if (exponent != 0) return Unpacked{sign_of(x), exponent, x.significand};
  const int shift = leading_zeros(x.significand);
  return Unpacked{sign_of(x), 1 - shift, x.significand << shift};
}

// (significand, extra) shifted right by `count` >= 1, with every bit shifted out of `extra`
// kept as a sticky bit in its lowest place.
LAB_SOFT_INLINE constexpr void shift_right_jam(std::uint64_t& significand, std::uint64_t& extra,
                                               int count) {
  if (count < 64) {
    extra = (significand << (64 - count)) | (extra != 0 ? 1u : 0u);
    significand >>= count;
  } else if (count == 64) {
    extra = significand | (extra != 0 ? 1u : 0u);
    significand = 0;
  } else {
    extra = (significand | extra) != 0 ? 1u : 0u;
    significand = 0;
  }
}

// The significand shifted right by `count` >= 1 into a 128-bit (significand, extra) pair, the
// bits shifted out of those 128 kept as a sticky bit in its lowest place. A subtraction needs
// the full window: its result may lose a leading bit, which moves the round bit down by one.
LAB_SOFT_INLINE constexpr void shift_right_jam_wide(std::uint64_t& significand,
                                                    std::uint64_t& extra, int count) {
  if (count < 64) {
    extra = significand << (64 - count);
    significand >>= count;
  } else if (count == 64) {
    extra = significand;
    significand = 0;
  } else if (count < 128) {
    extra = (significand >> (count - 64)) | ((significand << (128 - count)) != 0 ? 1u : 0u);
    significand = 0;
  } else {
    extra = significand != 0 ? 1u : 0u;
    significand = 0;
  }
}

constexpr bool rounds_up(std::uint64_t significand, std::uint64_t extra) {
  return extra > kHalf || (extra == kHalf && (significand & 1u) != 0);
}

// 64 x 64 -> 128-bit products and 128 / 64-bit quotients. x86-64 and aarch64 multiply to 128
// bits in one or two instructions, and x86-64 divides 128 by 64 bits in one
// (common/processor.h); elsewhere (the WebAssembly build, where 128-bit arithmetic is a library
// call on 128-bit operands) the limb forms below, in 32-bit halves, cost far less. Both forms
// are defined everywhere, so that tests hold the limb forms to the 128-bit arithmetic.
inline constexpr bool kNativeProduct128 = processor::kNativeProduct128;

struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr Wide multiply_64x64_limbs(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFFu;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // The middle column: three terms below 2^32 each, so no carry is lost.
  const std::uint64_t middle =
      (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
  return Wide{high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
              (middle << 32) | (low_low & 0xFFFFFFFFu)};
}

LAB_SOFT_INLINE constexpr Wide multiply_64x64(std::uint64_t a, std::uint64_t b) {
  if constexpr (kNativeProduct128) {
    const Uint128 product = Uint128{a} * b;
    return Wide{static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
  } else {
    return multiply_64x64_limbs(a, b);
  }
}

struct QuotientRemainder {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// (high * 2^64 + low) / divisor for a divisor with its top bit set and high < divisor, so that
// the quotient has 64 bits: long division in 32-bit digits, each digit estimated from the
// divisor's leading digit and corrected at most twice (the divisor is normalised).
constexpr QuotientRemainder divide_128_by_64_limbs(std::uint64_t high, std::uint64_t low,
                                                   std::uint64_t divisor) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const std::uint64_t divisor_high = divisor >> 32;
  const std::uint64_t divisor_low = divisor & 0xFFFFFFFFu;
  const std::uint64_t low_high = low >> 32;
  const std::uint64_t low_low = low & 0xFFFFFFFFu;

  std::uint64_t digit_high = high / divisor_high;
  std::uint64_t rest = high - digit_high * divisor_high;
  while (digit_high >= kBase || digit_high * divisor_low > ((rest << 32) | low_high)) {
    --digit_high;
    rest += divisor_high;
    if (rest >= kBase) break;
  }
  // The partial remainder is below the divisor: the arithmetic modulo 2^64 is exact.
  const std::uint64_t middle = (high << 32) + low_high - digit_high * divisor;

  std::uint64_t digit_low = middle / divisor_high;
  rest = middle - digit_low * divisor_high;
  while (digit_low >= kBase || digit_low * divisor_low > ((rest << 32) | low_low)) {
    --digit_low;
    rest += divisor_high;
    if (rest >= kBase) break;
  }
  return QuotientRemainder{(digit_high << 32) + digit_low,
                           (middle << 32) + low_low - digit_low * divisor};
}

LAB_SOFT_INLINE constexpr QuotientRemainder divide_128_by_64(std::uint64_t high, std::uint64_t low,
                                                             std::uint64_t divisor) {
  if (!std::is_constant_evaluated()) {
    std::uint64_t quotient;
    std::uint64_t remainder;
    if (processor::divide_128_by_64(high, low, divisor, quotient, remainder)) {
      return QuotientRemainder{quotient, remainder};
    }
  }
  return divide_128_by_64_limbs(high, low, divisor);
}

}  // namespace detail

namespace detail {

// round_pack outside the normal range: denormalised and rounded there, or overflow.
LAB_SOFT_OUTLINE constexpr Result round_pack_outside(bool sign, int exponent,
                                                     std::uint64_t significand, std::uint64_t extra,
                                                     unsigned flags) {
  if (exponent <= 0) {
    const bool tiny =
        exponent < 0 || significand != ~std::uint64_t{0} || !rounds_up(significand, extra);
    shift_right_jam(significand, extra, 1 - exponent);
    if (extra != 0) flags |= tiny ? kFlagInexact | kFlagUnderflow : kFlagInexact;
    if (rounds_up(significand, extra)) ++significand;
    // A carry into the integer bit makes the smallest normal.
    return Result{pack(sign, (significand >> 63) != 0 ? 1 : 0, significand), flags};
  }
  return Result{pack(sign, kMaxExponent, kIntegerBit), flags | kFlagOverflow | kFlagInexact};
}

}  // namespace detail

// The one rounding of every operation. The exact result is
//   (significand + extra / 2^64) * 2^(exponent - 16383 - 63),
// with the significand's integer bit set; `exponent` may lie outside 1..0x7FFE. Rounded to
// 64 bits, to nearest, ties to even. Above the range: infinity, overflow and inexact. Below
// the normal range the result is denormalised first and rounded there; it is tiny when its
// rounding to 64 bits with an unbounded exponent lies below 2^-16382, and underflow is raised
// for a tiny result that is inexact.
LAB_SOFT_INLINE constexpr Result round_pack(bool sign, int exponent, std::uint64_t significand,
                                            std::uint64_t extra, unsigned flags = 0) {
  if (static_cast<unsigned>(exponent - 1) >= 0x7FFEu) [[unlikely]] {
    return detail::round_pack_outside(sign, exponent, significand, extra, flags);
  }
  flags |= extra != 0 ? kFlagInexact : 0u;
  // To nearest, ties to even: extra + 2^63 - 1 + (the last bit) carries out of 64 bits
  // exactly when extra is above one half, or at one half with the last bit odd.
  const std::uint64_t bias = (kHalf - 1) + (significand & 1u);
  significand += extra > ~bias ? 1u : 0u;
  if (significand == 0) [[unlikely]] {  // all ones rounded up: the next power of two
    significand = kIntegerBit;
    if (++exponent == kMaxExponent) {
      return Result{pack(sign, kMaxExponent, kIntegerBit), flags | kFlagOverflow | kFlagInexact};
    }
  }
  return Result{pack(sign, exponent, significand), flags};
}

// The NaN that an operation with a NaN operand returns: a signalling NaN is quietened (and
// raises invalid); of two NaNs, a quiet one wins over a signalling one, else the one of
// larger significand, and of equal significands the positive one.
constexpr Result propagate_nan(ExtendedBits a, ExtendedBits b) {
  const std::uint64_t quiet = std::uint64_t{1} << 62;
  const bool a_nan = is_nan(a);
  const bool b_nan = is_nan(b);
  const unsigned flags = (is_signaling_nan(a) || is_signaling_nan(b)) ? kFlagInvalid : unsigned{0};
  ExtendedBits pick = a;
  if (!a_nan) {
    pick = b;
  } else if (b_nan) {
    const bool a_signaling = is_signaling_nan(a);
    const bool b_signaling = is_signaling_nan(b);
    if (a_signaling != b_signaling) {
      pick = a_signaling ? b : a;
    } else {
      const std::uint64_t ma = a.significand | quiet;
      const std::uint64_t mb = b.significand | quiet;
      if (mb > ma || (mb == ma && sign_of(a) && !sign_of(b))) pick = b;
    }
  }
  pick.significand |= quiet;
  return Result{pick, flags};
}
constexpr Result propagate_nan(ExtendedBits a) { return propagate_nan(a, a); }

constexpr unsigned denormal_flags(ExtendedBits a, ExtendedBits b) {
  return (is_denormal(a) || is_denormal(b)) ? kFlagDenormal : unsigned{0};
}

namespace detail {

// |a| + |b| with the sign given; both finite, non-zero, unpacked.
// The common cases choose between their values without branches: which operand is larger, a
// carry, a normalising shift by one happen about as often as not, and a mispredicted branch
// costs more than the arithmetic of both sides.
LAB_SOFT_INLINE constexpr Result add_magnitudes(bool sign, Unpacked a, Unpacked b, unsigned flags) {
  const bool b_larger = a.exponent < b.exponent;
  const int exponent_larger = b_larger ? b.exponent : a.exponent;
  const int distance = b_larger ? b.exponent - a.exponent : a.exponent - b.exponent;
  const std::uint64_t larger = b_larger ? b.significand : a.significand;
  std::uint64_t addend = b_larger ? a.significand : b.significand;
  std::uint64_t extra = 0;
  if (distance < 64) [[likely]] {
    extra = (addend << 1) << (63 - distance);  // the bits shifted out: none at a distance of 0
    addend >>= distance;
  } else {
    shift_right_jam(addend, extra, distance);
  }
  std::uint64_t sum = larger + addend;
  // A carry out of the integer bit: one place to the right, the bit shifted out into extra
  // (whose own lowest bit stays as a sticky bit).
  const unsigned carry = sum < addend ? 1u : 0u;
  const std::uint64_t carry_mask = 0 - std::uint64_t{carry};
  extra = (extra >> carry) | (extra & carry) | ((sum << 63) & carry_mask);
  sum = (sum >> carry) | (kIntegerBit & carry_mask);
  return round_pack(sign, exponent_larger + static_cast<int>(carry), sum, extra, flags);
}

// |a| - |b|, with a's sign when |a| is larger; an exact zero is +0.
LAB_SOFT_INLINE constexpr Result subtract_magnitudes(bool sign, Unpacked a, Unpacked b,
                                                     unsigned flags) {
  {
    const bool swap =
        a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
    const Unpacked larger = swap ? b : a;
    const Unpacked smaller = swap ? a : b;
    a = larger;
    b = smaller;
    sign = sign != swap;
  }
  if (a.exponent == b.exponent) {
    const std::uint64_t difference = a.significand - b.significand;
    if (difference == 0) return Result{pack(false, 0, 0), flags};
    const int shift = leading_zeros(difference);
    return round_pack(sign, a.exponent - shift, difference << shift, 0, flags);
  }
  std::uint64_t subtrahend = b.significand;
  std::uint64_t extra = 0;
  shift_right_jam_wide(subtrahend, extra, a.exponent - b.exponent);
  std::uint64_t low = 0 - extra;
  std::uint64_t high = a.significand - subtrahend - (extra != 0 ? 1u : 0u);
  int exponent = a.exponent;
  if (high == 0) {  // only when the exponents differ by one: the low word is exact
    const int shift = leading_zeros(low);
    high = low << shift;
    low = 0;
    exponent -= 64 + shift;
  } else {
    const int shift = leading_zeros(high);  // the low word's top bits follow: none for 0
    high = (high << shift) | ((low >> 1) >> (63 - shift));
    low <<= shift;
    exponent -= shift;
  }
  return round_pack(sign, exponent, high, low, flags);
}

LAB_SOFT_INLINE constexpr Result multiply_unpacked(bool sign, Unpacked a, Unpacked b,
                                                   unsigned flags) {
  const Wide product = multiply_64x64(a.significand, b.significand);
  std::uint64_t high = product.high;
  std::uint64_t low = product.low;
  int exponent = a.exponent + b.exponent - kExtendedBias + 1;
  // A product of two significands in [1, 2) lies in [1, 4): shifted left by one place when below
  // 2, without a branch (either happens as often as the other).
  const unsigned below_two = static_cast<unsigned>(high >> 63) ^ 1u;
  high = (high << below_two) | ((low >> 63) & below_two);
  low <<= below_two;
  exponent -= static_cast<int>(below_two);
  return round_pack(sign, exponent, high, low, flags);
}

LAB_SOFT_INLINE constexpr Result divide_unpacked(bool sign, Unpacked a, Unpacked b,
                                                 unsigned flags) {
  // The quotient of the significands scaled to 64 bits, and a remainder that rounds it. The
  // dividend is a's significand times 2^64 or 2^63, whichever keeps the quotient below 2^64
  // and at 2^63 or above.
  const bool below = a.significand < b.significand;
  const int exponent = a.exponent - b.exponent + kExtendedBias - (below ? 1 : 0);
  const std::uint64_t dividend_high = below ? a.significand : a.significand >> 1;
  const std::uint64_t dividend_low = below ? 0 : a.significand << 63;
  const QuotientRemainder division = divide_128_by_64(dividend_high, dividend_low, b.significand);
  const std::uint64_t quotient = division.quotient;
  const std::uint64_t remainder = division.remainder;
  // The remainder's place against half the divisor: the fraction beyond the quotient's last
  // bit is below, at or above one half.
  std::uint64_t extra = 0;
  if (remainder != 0) {
    const std::uint64_t rest = b.significand - remainder;
    extra = remainder < rest ? 1u : (remainder == rest ? kHalf : kHalf | 1u);
  }
  return round_pack(sign, exponent, quotient, extra, flags);
}

}  // namespace detail

// Operands that are not both normal: NaNs, refused encodings, infinities, zeros, subnormals.
LAB_SOFT_OUTLINE constexpr Result add_special(ExtendedBits a, ExtendedBits b, bool subtract) {
  // A zero and a normal value: the normal one, exactly (a running sum's first term).
  if (is_zero(a) && is_normal(b)) {
    if (subtract) b.sign_exponent ^= 0x8000;
    return Result{b, 0};
  }
  if (is_zero(b) && is_normal(a)) return Result{a, 0};
  if (is_unsupported(a) || is_unsupported(b)) return Result{kDefaultNaN, kFlagInvalid};
  if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
  const unsigned flags = denormal_flags(a, b);
  const bool sign_a = sign_of(a);
  const bool sign_b = sign_of(b) != subtract;
  if (is_infinity(a) || is_infinity(b)) {
    if (is_infinity(a) && is_infinity(b) && sign_a != sign_b) {
      return Result{kDefaultNaN, flags | kFlagInvalid};
    }
    return Result{pack(is_infinity(a) ? sign_a : sign_b, kMaxExponent, kIntegerBit), flags};
  }
  if (is_zero(a) && is_zero(b)) return Result{pack(sign_a && sign_b, 0, 0), flags};
  if (is_zero(b)) {
    const detail::Unpacked u = detail::unpack_finite(a);
    return round_pack(sign_a, u.exponent, u.significand, 0, flags);
  }
  if (is_zero(a)) {
    const detail::Unpacked u = detail::unpack_finite(b);
    return round_pack(sign_b, u.exponent, u.significand, 0, flags);
  }
  const detail::Unpacked ua = detail::unpack_finite(a);
  const detail::Unpacked ub = detail::unpack_finite(b);
  return sign_a == sign_b ? detail::add_magnitudes(sign_a, ua, ub, flags)
                          : detail::subtract_magnitudes(sign_a, ua, ub, flags);
}

LAB_SOFT_INLINE constexpr Result add_or_subtract(ExtendedBits a, ExtendedBits b, bool subtract) {
  if (!both_normal(a, b)) [[unlikely]]
    return add_special(a, b, subtract);
  const bool sign_a = sign_of(a);
  const bool sign_b = sign_of(b) != subtract;
  const detail::Unpacked ua{sign_a, exponent_of(a), a.significand};
  const detail::Unpacked ub{sign_b, exponent_of(b), b.significand};
  return sign_a == sign_b ? detail::add_magnitudes(sign_a, ua, ub, 0)
                          : detail::subtract_magnitudes(sign_a, ua, ub, 0);
}

LAB_SOFT_INLINE constexpr Result add(ExtendedBits a, ExtendedBits b) {
  return add_or_subtract(a, b, false);
}
LAB_SOFT_INLINE constexpr Result subtract(ExtendedBits a, ExtendedBits b) {
  return add_or_subtract(a, b, true);
}

LAB_SOFT_OUTLINE constexpr Result multiply_special(ExtendedBits a, ExtendedBits b) {
  if (is_unsupported(a) || is_unsupported(b)) return Result{kDefaultNaN, kFlagInvalid};
  if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
  const unsigned flags = denormal_flags(a, b);
  const bool sign = sign_of(a) != sign_of(b);
  if (is_infinity(a) || is_infinity(b)) {
    if (is_zero(a) || is_zero(b)) {
      return Result{kDefaultNaN, flags | kFlagInvalid};
    }
    return Result{pack(sign, kMaxExponent, kIntegerBit), flags};
  }
  if (is_zero(a) || is_zero(b)) return Result{pack(sign, 0, 0), flags};
  return detail::multiply_unpacked(sign, detail::unpack_finite(a), detail::unpack_finite(b), flags);
}

LAB_SOFT_INLINE constexpr Result multiply(ExtendedBits a, ExtendedBits b) {
  if (!both_normal(a, b)) [[unlikely]]
    return multiply_special(a, b);
  return detail::multiply_unpacked(sign_of(a) != sign_of(b),
                                   detail::Unpacked{false, exponent_of(a), a.significand},
                                   detail::Unpacked{false, exponent_of(b), b.significand}, 0);
}

LAB_SOFT_OUTLINE constexpr Result divide_special(ExtendedBits a, ExtendedBits b) {
  if (is_unsupported(a) || is_unsupported(b)) return Result{kDefaultNaN, kFlagInvalid};
  if (is_nan(a) || is_nan(b)) return propagate_nan(a, b);
  const unsigned flags = denormal_flags(a, b);
  const bool sign = sign_of(a) != sign_of(b);
  if (is_infinity(a)) {
    if (is_infinity(b)) return Result{kDefaultNaN, flags | kFlagInvalid};
    return Result{pack(sign, kMaxExponent, kIntegerBit), flags};
  }
  if (is_infinity(b)) return Result{pack(sign, 0, 0), flags};
  if (is_zero(b)) {
    if (is_zero(a)) return Result{kDefaultNaN, flags | kFlagInvalid};
    // A zero divisor is found before a subnormal dividend is looked at: no denormal flag.
    return Result{pack(sign, kMaxExponent, kIntegerBit), kFlagDivideByZero};
  }
  if (is_zero(a)) return Result{pack(sign, 0, 0), flags};
  return detail::divide_unpacked(sign, detail::unpack_finite(a), detail::unpack_finite(b), flags);
}

LAB_SOFT_INLINE constexpr Result divide(ExtendedBits a, ExtendedBits b) {
  if (!both_normal(a, b)) [[unlikely]]
    return divide_special(a, b);
  return detail::divide_unpacked(sign_of(a) != sign_of(b),
                                 detail::Unpacked{false, exponent_of(a), a.significand},
                                 detail::Unpacked{false, exponent_of(b), b.significand}, 0);
}

// The square root; the root of -0 is -0, of any other negative value the default NaN.
Result square_root(ExtendedBits a);

// Comparison. The ordered relations (<, <=, >, >=) signal: any NaN raises invalid; equality
// is quiet: only a signalling NaN does. Refused encodings raise invalid and are unordered.
enum class Order : unsigned { kLess, kEqual, kGreater, kUnordered };
struct Comparison {
  Order order;
  unsigned flags;
};
LAB_SOFT_OUTLINE constexpr Comparison compare_special(ExtendedBits a, ExtendedBits b,
                                                      bool signaling) {
  if (is_unsupported(a) || is_unsupported(b)) return Comparison{Order::kUnordered, kFlagInvalid};
  if (is_nan(a) || is_nan(b)) {
    const bool invalid = signaling || is_signaling_nan(a) || is_signaling_nan(b);
    return Comparison{Order::kUnordered, invalid ? kFlagInvalid : unsigned{0}};
  }
  const unsigned flags = denormal_flags(a, b);
  // Finite values order by sign, then by (exponent, significand) with the exponent of a
  // subnormal or pseudo-denormal taken as 1; infinities by their exponent.
  const auto key = [](ExtendedBits x) {
    const int e = exponent_of(x) == 0 ? 1 : exponent_of(x);
    return (static_cast<detail::Uint128>(static_cast<unsigned>(e)) << 64) | x.significand;
  };
  const bool zero_a = is_zero(a);
  const bool zero_b = is_zero(b);
  if (zero_a && zero_b) return Comparison{Order::kEqual, flags};
  const bool negative_a = sign_of(a) && !zero_a;
  const bool negative_b = sign_of(b) && !zero_b;
  if (negative_a != negative_b) {
    // One is negative; a zero counts as neither.
    return Comparison{negative_a ? Order::kLess : Order::kGreater, flags};
  }
  const detail::Uint128 ka = zero_a ? 0 : key(a);
  const detail::Uint128 kb = zero_b ? 0 : key(b);
  Order magnitude = ka == kb ? Order::kEqual : (ka < kb ? Order::kLess : Order::kGreater);
  if (negative_a && magnitude != Order::kEqual) {
    magnitude = magnitude == Order::kLess ? Order::kGreater : Order::kLess;
  }
  return Comparison{magnitude, flags};
}

LAB_SOFT_INLINE constexpr Comparison compare(ExtendedBits a, ExtendedBits b, bool signaling) {
  // Two normal values: by sign, then by the magnitude's (exponent, significand).
  if (both_normal(a, b)) [[likely]] {
    const bool negative = sign_of(a);
    if (negative != sign_of(b)) return Comparison{negative ? Order::kLess : Order::kGreater, 0};
    const std::uint32_t ea = a.sign_exponent;
    const std::uint32_t eb = b.sign_exponent;
    if (ea == eb && a.significand == b.significand) return Comparison{Order::kEqual, 0};
    const bool below = ea != eb ? ea < eb : a.significand < b.significand;
    return Comparison{below != negative ? Order::kLess : Order::kGreater, 0};
  }
  // Normal values and zeros: by sign, then by (exponent, significand), in which a zero lies
  // below every normal magnitude.
  if ((is_normal(a) || is_zero(a)) && (is_normal(b) || is_zero(b))) [[likely]] {
    const bool sign_a = sign_of(a);
    const bool sign_b = sign_of(b);
    if (sign_a != sign_b) {
      if (is_zero(a) && is_zero(b)) return Comparison{Order::kEqual, 0};
      return Comparison{sign_a ? Order::kLess : Order::kGreater, 0};
    }
    const int ea = exponent_of(a);
    const int eb = exponent_of(b);
    Order magnitude = Order::kEqual;
    if (ea != eb) {
      magnitude = ea < eb ? Order::kLess : Order::kGreater;
    } else if (a.significand != b.significand) {
      magnitude = a.significand < b.significand ? Order::kLess : Order::kGreater;
    }
    if (!sign_a || magnitude == Order::kEqual) return Comparison{magnitude, 0};
    return Comparison{magnitude == Order::kLess ? Order::kGreater : Order::kLess, 0};
  }
  return compare_special(a, b, signaling);
}

// Exact conversions from integers.
constexpr ExtendedBits from_uint64(std::uint64_t magnitude, bool negative = false) {
  if (magnitude == 0) return pack(false, 0, 0);
  const int shift = detail::leading_zeros(magnitude);
  return pack(negative, kExtendedBias + 63 - shift, magnitude << shift);
}
constexpr ExtendedBits from_int64(std::int64_t value) {
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return from_uint64(magnitude, value < 0);
}

// Chopped toward zero to a signed integer of `bits` bits (32 or 64); out of range, a NaN or a
// refused encoding give the integer indefinite (the most negative value) and invalid; a
// dropped fraction raises inexact.
struct IntegerResult {
  std::int64_t value;
  unsigned flags;
};
constexpr IntegerResult chop_to_integer(ExtendedBits a, int bits) {
  const std::int64_t indefinite = bits == 64 ? INT64_MIN : INT32_MIN;
  if (is_unsupported(a) || exponent_of(a) == kMaxExponent) {
    return IntegerResult{indefinite, kFlagInvalid};
  }
  if (is_zero(a)) return IntegerResult{0, 0};
  unsigned flags = 0;  // a subnormal operand raises no denormal flag here
  const detail::Unpacked u = detail::unpack_finite(a);
  const int e = u.exponent - kExtendedBias;  // the value lies in [2^e, 2^(e+1))
  if (e < 0) return IntegerResult{0, kFlagInexact};
  if (e >= bits) return IntegerResult{indefinite, kFlagInvalid};
  const std::uint64_t whole = e >= 63 ? u.significand : u.significand >> (63 - e);
  if (e < 63 && (u.significand << (e + 1)) != 0) flags |= kFlagInexact;
  const std::uint64_t limit = std::uint64_t{1} << (bits - 1);
  // Out of range is invalid only, whatever fraction was dropped.
  if (u.sign ? whole > limit : whole >= limit) return IntegerResult{indefinite, kFlagInvalid};
  const std::int64_t value =
      u.sign ? static_cast<std::int64_t>(0 - whole) : static_cast<std::int64_t>(whole);
  return IntegerResult{value, flags};
}

// Chopped toward zero to an unsigned 64-bit integer; out of range gives 0 and invalid.
constexpr std::uint64_t chop_to_uint64(ExtendedBits a, unsigned& flags) {
  if (is_unsupported(a) || exponent_of(a) == kMaxExponent) {
    flags |= kFlagInvalid;
    return 0;
  }
  if (is_zero(a)) return 0;
  const detail::Unpacked u = detail::unpack_finite(a);
  const int e = u.exponent - kExtendedBias;
  if (e < 0) {
    flags |= kFlagInexact;
    return 0;
  }
  if (e >= 64 || u.sign) {
    flags |= kFlagInvalid;
    return 0;
  }
  if (e < 63 && (u.significand << (e + 1)) != 0) flags |= kFlagInexact;
  return e >= 63 ? u.significand : u.significand >> (63 - e);
}

// Rounded to an integral value, ties to even, with no flags (a NaN is only quietened).
constexpr ExtendedBits round_to_integral(ExtendedBits a) {
  if (is_unsupported(a)) return kDefaultNaN;
  if (is_nan(a)) return propagate_nan(a).value;
  if (exponent_of(a) == kMaxExponent || is_zero(a)) return a;
  const detail::Unpacked u = detail::unpack_finite(a);
  const int e = u.exponent - kExtendedBias;
  if (e >= 63) return a;
  if (e < -1) return pack(u.sign, 0, 0);  // below one half
  // Keep e + 1 bits: the integer part of the value.
  const int dropped = 63 - e;  // 1 .. 64
  std::uint64_t whole = dropped == 64 ? 0 : u.significand >> dropped;
  const std::uint64_t fraction = dropped == 64 ? u.significand : u.significand << (64 - dropped);
  if (detail::rounds_up(whole, fraction)) ++whole;
  if (whole == 0) return pack(u.sign, 0, 0);
  ExtendedBits bits = from_uint64(whole, u.sign);
  return bits;
}

// Exact: every double is an Extended value. A signalling NaN is quietened (invalid); a
// subnormal raises denormal.
constexpr Result from_double(double d) {
  const auto raw = std::bit_cast<std::uint64_t>(d);
  const bool sign = (raw >> 63) != 0;
  const int biased = static_cast<int>((raw >> 52) & 0x7FF);
  const std::uint64_t fraction = raw & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    if (fraction == 0) return Result{pack(sign, kMaxExponent, kIntegerBit), 0};
    const bool signaling = (fraction >> 51) == 0;
    return Result{
        pack(sign, kMaxExponent, kIntegerBit | (std::uint64_t{1} << 62) | (fraction << 11)),
        signaling ? kFlagInvalid : unsigned{0}};
  }
  if (biased == 0) {
    if (fraction == 0) return Result{pack(sign, 0, 0), 0};
    const int shift = detail::leading_zeros(fraction);  // 12 or more
    return Result{pack(sign, kExtendedBias - 1023 + 1 - (shift - 11), fraction << shift),
                  kFlagDenormal};
  }
  return Result{pack(sign, biased - 1023 + kExtendedBias, kIntegerBit | (fraction << 11)), 0};
}

// Rounded to the nearest double, ties to even (tiny results detected after rounding).
struct DoubleResult {
  double value;
  unsigned flags;
};
constexpr DoubleResult to_double(ExtendedBits a) {
  const bool sign = sign_of(a);
  const std::uint64_t sign_bit = std::uint64_t{sign} << 63;
  if (is_unsupported(a))
    return DoubleResult{std::bit_cast<double>(0xFFF8000000000000u), kFlagInvalid};
  if (is_nan(a)) {
    const unsigned flags = is_signaling_nan(a) ? kFlagInvalid : unsigned{0};
    const std::uint64_t payload = (a.significand << 1) >> 12;
    return DoubleResult{std::bit_cast<double>(sign_bit | 0x7FF8000000000000u | payload), flags};
  }
  if (exponent_of(a) == kMaxExponent)
    return DoubleResult{std::bit_cast<double>(sign_bit | 0x7FF0000000000000u), 0};
  if (is_zero(a)) return DoubleResult{std::bit_cast<double>(sign_bit), 0};
  unsigned flags = 0;  // a subnormal operand raises no denormal flag on a store
  const detail::Unpacked u = detail::unpack_finite(a);
  int exponent = u.exponent - kExtendedBias + 1023;  // biased for double
  std::uint64_t significand = u.significand;
  std::uint64_t extra = 0;
  // 11 bits below a double's 53; below the normal range, more.
  const int dropped = exponent >= 1 ? 11 : 11 + 1 - exponent;
  const bool tiny_unrounded = exponent < 1;
  if (dropped >= 64 + 11) {
    extra = 1;
    significand = 0;
  } else {
    std::uint64_t high = significand;
    detail::shift_right_jam(high, extra, dropped);
    significand = high;
  }
  // Tininess after rounding: the value rounded to 53 bits, unbounded, stays below 2^-1022.
  bool tiny = tiny_unrounded;
  if (exponent == 0) {
    std::uint64_t full = u.significand;
    std::uint64_t full_extra = 0;
    detail::shift_right_jam(full, full_extra, 11);
    tiny = !(full == (std::uint64_t{1} << 53) - 1 && detail::rounds_up(full, full_extra));
  }
  if (extra != 0) flags |= (tiny ? kFlagInexact | kFlagUnderflow : kFlagInexact);
  if (detail::rounds_up(significand, extra)) ++significand;
  if (exponent < 1) {
    // significand holds the subnormal's fraction; a carry into bit 52 makes the least normal.
    return DoubleResult{std::bit_cast<double>(sign_bit | significand), flags};
  }
  if (significand >> 53) {
    significand >>= 1;
    ++exponent;
  }
  if (exponent >= 0x7FF) {
    return DoubleResult{std::bit_cast<double>(sign_bit | 0x7FF0000000000000u),
                        static_cast<unsigned>(flags | kFlagOverflow | kFlagInexact)};
  }
  const std::uint64_t raw = sign_bit | (static_cast<std::uint64_t>(exponent) << 52) |
                            (significand & ((std::uint64_t{1} << 52) - 1));
  return DoubleResult{std::bit_cast<double>(raw), flags};
}

// The sticky flags of the calling thread's Extended operations.
extern constinit thread_local unsigned thread_flags;

}  // namespace soft

// The software Extended as a value type: the operators of a real, each one operation above.
// Integers convert implicitly and exactly; a long double only at compile time and only when
// exact (an inexact decimal constant takes the suffix _ext, common/extended.h); a double only
// explicitly, exactly. Conversions to integers chop toward zero, as the language's do.
class SoftExtended {
 public:
  constexpr SoftExtended() = default;
  template <std::integral T>
  constexpr SoftExtended(T value)  // NOLINT: implicit, exact as for long double
      : bits_(std::is_signed_v<T> ? soft::from_int64(static_cast<std::int64_t>(value))
                                  : soft::from_uint64(static_cast<std::uint64_t>(value))) {}
  consteval SoftExtended(long double value);  // NOLINT: implicit, for exact constants
  explicit constexpr SoftExtended(double value) : bits_(take(soft::from_double(value))) {}
  // Reads and writes of volatile objects, which tests use to keep operations at run time.
  // Templates, so that the implicit copy operations stay trivial.
  template <std::same_as<SoftExtended> V>
  SoftExtended(const volatile V& other)  // NOLINT: implicit, as for long double
      : bits_{other.bits_.significand, other.bits_.sign_exponent} {}
  template <std::same_as<SoftExtended> V>
  void operator=(const V& other) volatile {
    bits_.significand = other.bits_.significand;
    bits_.sign_exponent = other.bits_.sign_exponent;
  }

  static constexpr SoftExtended from_bits(ExtendedBits bits) {
    SoftExtended x;
    x.bits_ = bits;
    return x;
  }
  constexpr ExtendedBits bits() const { return bits_; }

  explicit constexpr operator double() const {
    const soft::DoubleResult r = soft::to_double(bits_);
    note(r.flags);
    return r.value;
  }
  template <std::integral T>
  explicit constexpr operator T() const {
    if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, unsigned long long>) {
      unsigned flags = 0;
      const std::uint64_t value = soft::chop_to_uint64(bits_, flags);
      note(flags);
      return static_cast<T>(value);
    } else {
      const soft::IntegerResult r = soft::chop_to_integer(bits_, sizeof(T) > 4 ? 64 : 32);
      note(r.flags);
      return static_cast<T>(r.value);
    }
  }

  LAB_SOFT_INLINE friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
    return from_result(soft::add(a.bits_, b.bits_));
  }
  LAB_SOFT_INLINE friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
    return from_result(soft::subtract(a.bits_, b.bits_));
  }
  LAB_SOFT_INLINE friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
    return from_result(soft::multiply(a.bits_, b.bits_));
  }
  LAB_SOFT_INLINE friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
    return from_result(soft::divide(a.bits_, b.bits_));
  }
  // Exact, no flags, NaNs included.
  friend constexpr SoftExtended operator-(SoftExtended a) {
    a.bits_.sign_exponent ^= 0x8000;
    return a;
  }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  LAB_SOFT_INLINE friend constexpr bool operator<(SoftExtended a, SoftExtended b) {
    return order(a, b, true) == soft::Order::kLess;
  }
  LAB_SOFT_INLINE friend constexpr bool operator>(SoftExtended a, SoftExtended b) {
    return order(a, b, true) == soft::Order::kGreater;
  }
  LAB_SOFT_INLINE friend constexpr bool operator<=(SoftExtended a, SoftExtended b) {
    const soft::Order o = order(a, b, true);
    return o == soft::Order::kLess || o == soft::Order::kEqual;
  }
  LAB_SOFT_INLINE friend constexpr bool operator>=(SoftExtended a, SoftExtended b) {
    const soft::Order o = order(a, b, true);
    return o == soft::Order::kGreater || o == soft::Order::kEqual;
  }
  LAB_SOFT_INLINE friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
    return order(a, b, false) == soft::Order::kEqual;
  }
  friend constexpr bool operator!=(SoftExtended a, SoftExtended b) { return !(a == b); }

 private:
  static constexpr void note(unsigned flags) {
    if (!std::is_constant_evaluated()) soft::thread_flags |= flags;
  }
  static constexpr ExtendedBits take(soft::Result r) {
    note(r.flags);
    return r.value;
  }
  static constexpr SoftExtended from_result(soft::Result r) { return from_bits(take(r)); }
  static constexpr soft::Order order(SoftExtended a, SoftExtended b, bool signaling) {
    const soft::Comparison c = soft::compare(a.bits_, b.bits_, signaling);
    note(c.flags);
    return c.order;
  }

  ExtendedBits bits_{0, 0};
};

namespace soft {

// Reached only when a long double constant has bits beyond the 64 of Extended, or lies
// outside its range: such a constant must be written with the suffix _ext.
void inexact_long_double_constant();

// A long double value, exactly, decomposed with exact operations of its own type (doubling,
// halving and subtracting 1), so that it works whatever the format of long double.
consteval ExtendedBits from_long_double_exact(long double value) {
  if (value != value) inexact_long_double_constant();
  if (value == 0) return pack(__builtin_copysignl(1.0L, value) < 0, 0, 0);
  const bool negative = value < 0;
  long double a = negative ? -value : value;
  if (a > __LDBL_MAX__) inexact_long_double_constant();  // infinity
  int e = 0;
  while (a >= 2.0L) {
    a /= 2.0L;
    ++e;
  }
  while (a < 1.0L) {
    a *= 2.0L;
    --e;
  }
  std::uint64_t significand = 0;
  for (int i = 0; i < 64; ++i) {
    significand <<= 1;
    if (a >= 1.0L) {
      significand |= 1u;
      a -= 1.0L;
    }
    a *= 2.0L;
  }
  if (a != 0) inexact_long_double_constant();
  int biased = e + kExtendedBias;
  if (biased >= kMaxExponent) inexact_long_double_constant();
  if (biased <= 0) {
    const int shift = 1 - biased;
    if (shift >= 64 || (significand & ((std::uint64_t{1} << shift) - 1)) != 0) {
      inexact_long_double_constant();
    }
    significand >>= shift;
    biased = 0;
  }
  return pack(negative, biased, significand);
}

}  // namespace soft

// Its bits and, for the reader, the nearest double: "3FFD:CCCCCCCCCCCCCCCD (0.4)".
std::ostream& operator<<(std::ostream& out, const SoftExtended& x);

consteval SoftExtended::SoftExtended(long double value)
    : bits_(soft::from_long_double_exact(value)) {}

}  // namespace lab
