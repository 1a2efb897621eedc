#include "common/soft_extended.h"

#include <cstdlib>
#include <ios>
#include <ostream>

namespace lab::soft {

constinit thread_local unsigned thread_flags = 0;

void inexact_long_double_constant() { std::abort(); }

namespace {

// floor(sqrt(t)) for 2^62 <= t < 2^64: Newton's step from above on integers, which never falls
// below the floor and stops there.
std::uint64_t square_root_64(std::uint64_t t) {
  // A first step from y = 2^31.5 (nearly): no integer step falls below the floor, and from
  // there the root lies within 7 percent.
  constexpr std::uint64_t kMiddle = 3037000500u;
  std::uint64_t r = (kMiddle + t / kMiddle) >> 1;
  for (;;) {
    const std::uint64_t next = (r + t / r) >> 1;
    if (next >= r) return r;
    r = next;
  }
}

// floor(sqrt(m)) for m = high * 2^64 + low, 2^126 <= m < 2^128: Newton's step from above again,
// started from the root of the leading 64 bits, which is within one unit in 2^32 of the
// answer. Each step divides m by a 64-bit r of at least 2^63; while r lies above the root,
// m / r < r < 2^64, and once m / r reaches 2^64 (high >= r), r lies below it.
std::uint64_t integer_square_root(std::uint64_t high, std::uint64_t low) {
  const std::uint64_t leading = square_root_64(high);
  // sqrt(m) < sqrt(high + 1) * 2^32 <= (leading + 1) * 2^32, and every m < 2^128 has a root
  // below 2^64.
  std::uint64_t r = leading == 0xFFFFFFFFu ? ~std::uint64_t{0} : (leading + 1) << 32;
  for (;;) {
    if (high >= r) return r;
    const std::uint64_t q = detail::divide_128_by_64(high, low, r).quotient;
    const std::uint64_t next = (r >> 1) + (q >> 1) + (r & q & 1u);  // (r + q) / 2 without overflow
    if (next >= r) return r;
    r = next;
  }
}

}  // namespace

Result square_root(ExtendedBits a) {
  if (is_unsupported(a)) return Result{kDefaultNaN, kFlagInvalid};
  if (is_nan(a)) return propagate_nan(a);
  if (is_zero(a)) return Result{a, 0};
  // A negative operand is refused before a subnormal one is looked at: no denormal flag.
  if (sign_of(a)) return Result{kDefaultNaN, kFlagInvalid};
  const unsigned flags = is_denormal(a) ? kFlagDenormal : 0u;
  if (is_infinity(a)) return Result{a, 0};
  const detail::Unpacked u = detail::unpack_finite(a);
  // value = significand * 2^(e - 63): with an odd e the radicand is significand * 2^64, with an
  // even one significand * 2^63, so that the power of two left over has an even exponent and
  // the integer root has 64 bits.
  const int e = u.exponent - kExtendedBias;
  const bool odd = (e & 1) != 0;
  const std::uint64_t high = odd ? u.significand : u.significand >> 1;
  const std::uint64_t low = odd ? 0 : u.significand << 63;
  const std::uint64_t root = integer_square_root(high, low);
  // The remainder radicand - root^2, below 2 * root + 1 < 2^65.
  const detail::Wide square = detail::multiply_64x64(root, root);
  const std::uint64_t remainder_low = low - square.low;
  const std::uint64_t remainder_high = high - square.high - (low < square.low ? 1u : 0u);
  // The exact root lies in [root, root + 1); it is above root + 1/2 exactly when
  // radicand > root^2 + root + 1/4, that is remainder > root; it is never exactly there.
  std::uint64_t extra = 0;
  if (remainder_high != 0 || remainder_low != 0) {
    extra = (remainder_high != 0 || remainder_low > root) ? kHalf | 1u : 1u;
  }
  const int exponent = (e >= 0 ? e / 2 : -((1 - e) / 2)) + kExtendedBias;
  return round_pack(false, exponent, root, extra, flags);
}

}  // namespace lab::soft

namespace lab {

std::ostream& operator<<(std::ostream& out, const SoftExtended& x) {
  const ExtendedBits bits = x.bits();
  const soft::DoubleResult nearest = soft::to_double(bits);
  const std::ios_base::fmtflags saved = out.flags();
  out << std::hex << std::uppercase << bits.sign_exponent << ':' << bits.significand;
  out.flags(saved);
  return out << " (" << nearest.value << ')';
}

}  // namespace lab
