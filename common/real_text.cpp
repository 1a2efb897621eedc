#include "common/real_text.h"

#include <cstdint>

#include "common/fpu.h"

namespace lab {
namespace {

// Powers 10^(8 * 2^k), k = 0..8, each the Extended value nearest to it, and 10^4096.
constexpr Extended kDecimalPowers[9] = {1e8_ext,   1e16_ext,  1e32_ext,   1e64_ext,  1e128_ext,
                                        1e256_ext, 1e512_ext, 1e1024_ext, 1e2048_ext};
constexpr Extended kDecimalPower4096 = 1e4096_ext;
constexpr std::int64_t kSmallPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

Extended round_to_integer(Extended v) { return round_to_integral(v); }

// The conversion itself, with faults masked by the caller.
std::string convert(Extended value) {
  const ExtendedBits bits = extended_bits(value);
  const bool negative = (bits.sign_exponent & 0x8000u) != 0;
  const int biased = bits.sign_exponent & 0x7FFF;
  if (biased == 0 || bits.significand == 0) return negative ? "-0" : "0";

  Extended a = negative ? -value : value;
  const std::int32_t e2 = biased - kExtendedBias;
  int d = (e2 * 19728) >> 16;  // floor(e2 * log10(2)), rounding toward minus infinity

  const int n = 17 - d;
  int m = n < 0 ? -n : n;
  if (n > 4096) {
    a = a * kDecimalPower4096;
    m -= 4096;
  } else if (n < -4096) {
    a = a / kDecimalPower4096;
    m -= 4096;
  }
  Extended p = static_cast<Extended>(kSmallPowers[m % 8]);
  for (int k = 0; k <= 8; ++k) {
    if ((m / 8) & (1 << k)) p = p * kDecimalPowers[k];
  }
  Extended v = n > 0 ? a * p : (n < 0 ? a / p : a);

  v = round_to_integer(v);
  if (v >= 1e18L) {
    v = v / 10.0L;
    ++d;
  }
  v = round_to_integer(v);
  // Only infinity and NaN lie outside [0, 10^18] here; they have no digits.
  std::uint64_t whole = v >= 0.0L && v <= 1e18L ? static_cast<std::uint64_t>(v) : 0u;
  if (whole >= 1000000000000000000u) {  // the division rounded up to 10^18: one digit more
    whole /= 10;
    ++d;
  }
  char digits[18];
  for (int i = 17; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  }

  std::string text;
  if (d >= 36) {
    text += negative ? '-' : ' ';
    text += digits[0];
    text += '.';
    text.append(digits + 1, 17);
    text += "E+";
    const std::string exponent = std::to_string(d);
    text.append(4 - exponent.size(), '0');
    text += exponent;
    return text;
  }

  int kept = d + 1;
  if (kept < 0) {
    kept = 0;
  } else if (kept < 18) {
    if (digits[kept] >= '5') {
      int i = kept - 1;
      for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits[0] = '1';
        kept = 1;
        ++d;
      }
    }
  } else {
    kept = 18;
  }

  if (negative) text += '-';
  if (d < 0) {
    text += '0';
  } else {
    for (int i = 0; i <= d; ++i) text += i < kept ? digits[i] : '0';
  }
  return text;
}

}  // namespace

std::string extended_text(Extended value) {
  const SavedFpFlags saved = save_fp_flags();
  const std::string text = convert(value);
  restore_fp_flags(saved);
  return text;
}

void write_extended(TextStream& stream, Extended value) {
  if (pending_io_error() != 0) return;
  stream.write_string(extended_text(value));
}

}  // namespace lab
