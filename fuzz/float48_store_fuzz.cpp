// Fuzz target: Float48::from_extended, the rounding on store, against a model on the bits.
//
// Input bytes 0..7 are the significand and 8..9 the sign and exponent of an Extended value
// (made canonical: the integer bit follows the exponent; signalling NaNs, which no operation
// produces, are left out). Byte 10, if present, names floating-point faults left pending before
// the store (bit 0 invalid, 1 division by zero, 2 overflow); bit 0 of byte 11 moves the
// exponent into the neighbourhood of the Float48 range, where the rounding matters.
//
// The model: E the unbiased exponent; E < -128 (zeros and denormals included) gives +0; else
// the 40 leading significand bits plus one when the 41st is set, a carry out of 40 bits
// renormalising to 1.0 with E + 1; E > 126 then ends the run with the pending fault of highest
// precedence (207, 200), else 205. Infinities and NaNs end it the same way.
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/extended.h"
#include "common/failure.h"
#include "common/float48.h"
#include "common/fpu.h"

namespace {

struct Expected {
  int failure = 0;                // 0: a value is stored
  std::uint8_t bytes[6] = {};     // the stored bytes
  lab::ExtendedBits value{0, 0};  // to_extended of them
};

Expected model_store(lab::ExtendedBits x, int pending) {
  Expected out;
  const int biased = x.sign_exponent & 0x7FFF;
  const unsigned sign = x.sign_exponent >> 15;
  const int fault_number = (pending & FE_INVALID)     ? lab::kErrorInvalidOperation
                           : (pending & FE_DIVBYZERO) ? lab::kErrorDivisionByZero
                                                      : lab::kErrorFloatOverflow;
  if (biased == 0x7FFF) {
    out.failure = fault_number;
    return out;
  }
  if (biased == 0 || x.significand == 0) return out;
  int exponent = biased - lab::kExtendedBias;
  if (exponent < -128) return out;
  std::uint64_t kept = x.significand >> 24;  // 40 bits, the integer bit first
  if ((x.significand >> 23) & 1) ++kept;
  if (kept == (std::uint64_t{1} << 40)) {
    kept >>= 1;
    ++exponent;
  }
  if (exponent > 126) {
    out.failure = fault_number;
    return out;
  }
  const std::uint64_t fraction = kept & ((std::uint64_t{1} << 39) - 1);
  out.bytes[0] = static_cast<std::uint8_t>(exponent + 129);
  for (int i = 0; i < 5; ++i) out.bytes[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  out.bytes[5] = static_cast<std::uint8_t>(out.bytes[5] | (sign << 7));
  out.value.significand = kept << 24;
  out.value.sign_exponent = static_cast<std::uint16_t>(
      (sign << 15) | static_cast<unsigned>(exponent + lab::kExtendedBias));
  return out;
}

[[noreturn]] void mismatch(const char* what, lab::ExtendedBits x, int pending) {
  std::fprintf(stderr, "%s for sign/exponent %04X significand %016llX, pending faults %X\n", what,
               x.sign_exponent, static_cast<unsigned long long>(x.significand), pending);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lab::settle_floating_point();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  lab::ExtendedBits x{};
  std::memcpy(&x.significand, data, 8);
  std::memcpy(&x.sign_exponent, data + 8, 2);
  if (size > 11 && (data[11] & 1)) {
    const int near = (x.sign_exponent & 0x7FFF) % 272 - 136;  // -136..135
    x.sign_exponent =
        static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | (near + lab::kExtendedBias));
  }
  const int biased = x.sign_exponent & 0x7FFF;
  constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  if (biased == 0) {
    x.significand &= ~kIntegerBit;
  } else {
    x.significand |= kIntegerBit;
  }
  const bool nan = biased == 0x7FFF && (x.significand << 1) != 0;
  if (nan && !(x.significand & (kIntegerBit >> 1))) return 0;  // signalling

  int pending = 0;
  if (size > 10) {
    if (data[10] & 1) pending |= FE_INVALID;
    if (data[10] & 2) pending |= FE_DIVBYZERO;
    if (data[10] & 4) pending |= FE_OVERFLOW;
  }
  const Expected expected = model_store(x, pending);

  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(pending);
  int failure = 0;
  lab::Float48 stored;
  try {
    stored = lab::Float48::from_extended(lab::extended_from_bits(x));
  } catch (const lab::RunFailure& run_failure) {
    failure = run_failure.number;
  }
  std::feclearexcept(FE_ALL_EXCEPT);

  if (failure != expected.failure) mismatch("wrong failure", x, pending);
  if (failure != 0) return 0;
  const auto bytes = stored.bytes();
  if (std::memcmp(bytes.data(), expected.bytes, 6) != 0) mismatch("wrong bytes", x, pending);
  const lab::ExtendedBits loaded = lab::extended_bits(stored.to_extended());
  if (loaded.significand != expected.value.significand ||
      loaded.sign_exponent != expected.value.sign_exponent) {
    mismatch("to_extended is not the stored value", x, pending);
  }
  return 0;
}
