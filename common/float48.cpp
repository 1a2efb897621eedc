#include "common/float48.h"

#include "common/checks.h"
#include "common/failure.h"

namespace lab {

Float48 Float48::from_extended_rest(Extended x, std::source_location where) {
  const ExtendedBits bits = extended_bits(x);
  if ((bits.sign_exponent & 0x7FFF) != 0 && (bits.significand >> 63) == 0) {
    soft::thread_flags |= soft::kFlagInvalid;
  }
  return from_extended_edge(x, where);
}

Float48 Float48::from_extended_edge(Extended x, std::source_location where) {
  const ExtendedBits bits = extended_bits(x);
  const int biased = bits.sign_exponent & 0x7FFF;
  if (biased == 0x7FFF) {  // infinity or NaN: the fault that made it wins
    check_fp(where);
    run_error(kErrorFloatOverflow, where);
  }
  if (biased == 0 || bits.significand == 0 || biased - kExtendedBias < -128) return Float48();
  // The exponent is at or beyond the top of the range, or rounding carried into it.
  const int exponent = biased - kExtendedBias;
  const std::uint64_t kept = (bits.significand >> 24) + ((bits.significand >> 23) & 1u);
  if (exponent + ((kept >> 40) ? 1 : 0) > 126) {
    check_fp(where);
    run_error(kErrorFloatOverflow, where);
  }
  // A magnitude inside the range whose nearest double is not: the tie check of the fast path
  // would not have been reached, so round from the Extended bits here.
  const unsigned sign = bits.sign_exponent >> 15;
  const Float48Parts parts = (kept >> 40) ? Float48Parts{sign, exponent + 1, kept >> 1}
                                          : Float48Parts{sign, exponent, kept};
  return Float48(Float48Held::from_parts(parts));
}

std::array<std::uint8_t, 6> Float48::bytes() const {
  std::array<std::uint8_t, 6> out{};
  const Float48Parts parts = value_.parts();
  if (parts.kept == 0) return out;
  const std::uint64_t fraction = parts.kept & ((std::uint64_t{1} << 39) - 1);
  out[0] = static_cast<std::uint8_t>(parts.exponent + 129);
  for (std::size_t i = 0; i < 5; ++i) {
    out[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  }
  out[5] = static_cast<std::uint8_t>((out[5] & 0x7F) | (parts.sign << 7));
  return out;
}

}  // namespace lab
