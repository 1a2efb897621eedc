// Decimal constants rounded directly to the 80-bit format, at compile time.
//
// parse_decimal reads "digits[.digits][e[+|-]digits]" (digit separators ' allowed), forms the
// exact value N * 10^k with N and 10^|k| as big integers, and rounds it once to 64 bits by
// round_pack, to nearest, ties to even: "0.4" -> 0xCCCCCCCCCCCCCCCD * 2^-65. The result does not
// depend on the compiler's long double, which may be wider or narrower than Extended or round a
// decimal twice on its way there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/soft_extended.h"

namespace lab::soft {
namespace decimal_detail {

// A non-negative integer of up to kLimbs 32-bit limbs, least significant first; enough for
// 10^5100 times a mantissa of a hundred digits, shifted by 66 bits.
struct BigInteger {
  static constexpr int kLimbs = 560;
  std::uint32_t limb[kLimbs] = {};
  int size = 0;  // limbs in use; limb[size - 1] != 0 unless size == 0

  constexpr void multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (int i = 0; i < size; ++i) {
      const std::uint64_t t = std::uint64_t{limb[i]} * factor + carry;
      limb[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) {
      if (size == kLimbs) inexact_long_double_constant();  // too large for a constant
      limb[size++] = static_cast<std::uint32_t>(carry);
    }
  }
  constexpr bool is_zero() const { return size == 0; }
  constexpr int bit_length() const {
    return size == 0 ? 0 : 32 * (size - 1) + (32 - std::countl_zero(limb[size - 1]));
  }
  constexpr bool bit(int i) const {
    return i >= 0 && i / 32 < size && ((limb[i / 32] >> (i % 32)) & 1u) != 0;
  }
  constexpr void set_bit(int i) {
    while (size <= i / 32) limb[size++] = 0;
    limb[i / 32] |= std::uint32_t{1} << (i % 32);
  }
  constexpr void shift_left_one(bool low_bit) {
    std::uint32_t carry = low_bit ? 1u : 0u;
    for (int i = 0; i < size; ++i) {
      const std::uint32_t next = limb[i] >> 31;
      limb[i] = (limb[i] << 1) | carry;
      carry = next;
    }
    if (carry != 0) limb[size++] = carry;
  }
  constexpr bool at_least(const BigInteger& other) const {
    if (size != other.size) return size > other.size;
    for (int i = size - 1; i >= 0; --i) {
      if (limb[i] != other.limb[i]) return limb[i] > other.limb[i];
    }
    return true;
  }
  constexpr void subtract(const BigInteger& other) {  // requires *this >= other
    std::int64_t borrow = 0;
    for (int i = 0; i < size; ++i) {
      std::int64_t t = std::int64_t{limb[i]} - (i < other.size ? other.limb[i] : 0) - borrow;
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limb[i] = static_cast<std::uint32_t>(t);
    }
    while (size > 0 && limb[size - 1] == 0) --size;
  }
  // The 64 bits from bit `top - 1` down to bit `top - 64` (bits below 0 read as 0).
  constexpr std::uint64_t bits_below(int top) const {
    std::uint64_t out = 0;
    for (int i = top - 1; i >= top - 64; --i) out = (out << 1) | (bit(i) ? 1u : 0u);
    return out;
  }
  constexpr bool any_below(int top) const {
    for (int i = 0; i < top && i / 32 < size; ++i) {
      if (bit(i)) return true;
    }
    return false;
  }
};

constexpr void multiply_by_power_of_ten(BigInteger& n, int count) {
  for (; count >= 9; count -= 9) n.multiply_add(1000000000u, 0);
  std::uint32_t rest = 1;
  for (; count > 0; --count) rest *= 10;
  n.multiply_add(rest, 0);
}

// The value q * 2^-scale, plus a non-zero remainder below q's last bit when `sticky`, rounded.
constexpr Result round_big(const BigInteger& q, int scale, bool sticky) {
  const int length = q.bit_length();
  const std::uint64_t significand = q.bits_below(length);
  std::uint64_t extra = q.bits_below(length - 64);
  if (sticky || q.any_below(length - 128)) extra |= 1u;
  return round_pack(false, length - 1 - scale + kExtendedBias, significand, extra);
}

}  // namespace decimal_detail

struct DecimalValue {
  ExtendedBits bits;
  bool valid;  // false: not a decimal constant, or beyond the Extended range
};

constexpr DecimalValue parse_decimal(const char* text) {
  using decimal_detail::BigInteger;
  BigInteger n;
  int digits = 0;
  int exponent = 0;  // the decimal exponent k of N * 10^k
  bool seen_point = false;
  bool any_digit = false;
  const char* p = text;
  for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '\'') continue;
    if (*p == '.') {
      if (seen_point) return DecimalValue{{0, 0}, false};
      seen_point = true;
      continue;
    }
    if (*p < '0' || *p > '9') return DecimalValue{{0, 0}, false};
    any_digit = true;
    const auto digit = static_cast<std::uint32_t>(*p - '0');
    if (n.is_zero() && digit == 0) {
      if (seen_point) --exponent;
      continue;
    }
    if (++digits > 100) return DecimalValue{{0, 0}, false};
    n.multiply_add(10, digit);
    if (seen_point) --exponent;
  }
  if (!any_digit) return DecimalValue{{0, 0}, false};
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int e = 0;
    bool any = false;
    for (; *p != '\0'; ++p) {
      if (*p == '\'') continue;
      if (*p < '0' || *p > '9') return DecimalValue{{0, 0}, false};
      any = true;
      if (e < 100000) e = e * 10 + (*p - '0');  // beyond the range either way
    }
    if (!any) return DecimalValue{{0, 0}, false};
    exponent += negative ? -e : e;
  }
  if (n.is_zero()) return DecimalValue{pack(false, 0, 0), true};
  if (exponent > 4950 || exponent < -5100) return DecimalValue{{0, 0}, false};

  Result r{};
  using decimal_detail::multiply_by_power_of_ten;
  if (exponent >= 0) {
    multiply_by_power_of_ten(n, exponent);
    r = decimal_detail::round_big(n, 0, false);
  } else {
    BigInteger d;
    d.multiply_add(1, 1);
    multiply_by_power_of_ten(d, -exponent);
    // N * 2^scale / 10^|k| with a quotient of at least 66 bits, by binary long division.
    int scale = 66 + d.bit_length() - n.bit_length();
    if (scale < 0) scale = 0;
    const int length = n.bit_length() + scale;
    BigInteger quotient;
    BigInteger remainder;
    // The leading bits of N * 2^scale that stay below the divisor form the first remainder
    // at once: no quotient bit can be set there.
    int i = length - 1;
    for (; i >= 0 && i > length - d.bit_length(); --i) {
      if (n.bit(i - scale)) remainder.set_bit(i - (length - d.bit_length() + 1));
    }
    for (; i >= 0; --i) {
      remainder.shift_left_one(i >= scale && n.bit(i - scale));
      if (remainder.at_least(d)) {
        remainder.subtract(d);
        quotient.set_bit(i);
      }
    }
    r = decimal_detail::round_big(quotient, scale, !remainder.is_zero());
  }
  // A constant that overflows, or underflows to zero, is refused.
  const bool overflow = (r.flags & kFlagOverflow) != 0;
  const bool vanished = r.value.significand == 0;
  return DecimalValue{r.value, !overflow && !vanished};
}

}  // namespace lab::soft
