#include "common/soft_extended.h"

#include <cstdlib>
#include <ios>
#include <ostream>

namespace lab::soft {

constinit thread_local unsigned thread_flags = 0;

void inexact_long_double_constant() { std::abort(); }

namespace {

using detail::Uint128;

// floor(sqrt(m)) for 2^126 <= m < 2^128: Newton's step from above on integers, which never
// falls below the floor and stops there.
std::uint64_t integer_square_root(Uint128 m) {
  // A start above the root: 2^64 - 1 >= sqrt(m) for every m < 2^128.
  Uint128 r = ~std::uint64_t{0};
  for (;;) {
    const Uint128 next = (r + m / r) >> 1;
    if (next >= r) break;
    r = next;
  }
  return static_cast<std::uint64_t>(r);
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
  const Uint128 radicand = Uint128{u.significand} << ((e & 1) != 0 ? 64 : 63);
  const std::uint64_t root = integer_square_root(radicand);
  const Uint128 remainder = radicand - Uint128{root} * root;
  // The exact root lies in [root, root + 1); it is above root + 1/2 exactly when
  // radicand > root^2 + root + 1/4, that is remainder > root; it is never exactly there.
  std::uint64_t extra = 0;
  if (remainder != 0) extra = remainder > root ? kHalf | 1u : 1u;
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
