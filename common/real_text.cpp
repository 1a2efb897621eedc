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

// The 18 leading decimal digits of a positive finite `a` (binary exponent `e2`), rounded to an
// integer, and the decimal exponent of the first: a = 0.d0 d1 ... d17 x 10^(d + 1), about.
struct DecimalDigits {
  char digits[18];
  int d;
};

DecimalDigits decimal_digits(Extended a, std::int32_t e2) {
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
  DecimalDigits out{};
  out.d = d;
  for (int i = 17; i >= 0; --i) {
    out.digits[i] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  }
  return out;
}

// 36 digits or more before the point: " 1.23456789012345678E+0040", a sign or a space first.
std::string exponent_form(bool negative, const DecimalDigits& digits) {
  std::string text;
  text += negative ? '-' : ' ';
  text += digits.digits[0];
  text += '.';
  text.append(digits.digits + 1, 17);
  text += "E+";
  const std::string exponent = std::to_string(digits.d);
  text.append(4 - exponent.size(), '0');
  text += exponent;
  return text;
}

// The integer nearest to the value, ties away from zero, its digits past the 18th zeros.
std::string integer_form(bool negative, DecimalDigits digits) {
  int d = digits.d;
  int kept = d + 1;
  if (kept < 0) {
    kept = 0;
  } else if (kept < 18) {
    if (digits.digits[kept] >= '5') {
      int i = kept - 1;
      for (; i >= 0 && digits.digits[i] == '9'; --i) digits.digits[i] = '0';
      if (i >= 0) {
        ++digits.digits[i];
      } else {
        digits.digits[0] = '1';
        kept = 1;
        ++d;
      }
    }
  } else {
    kept = 18;
  }

  std::string text;
  if (negative) text += '-';
  if (d < 0) {
    text += '0';
  } else {
    for (int i = 0; i <= d; ++i) text += i < kept ? digits.digits[i] : '0';
  }
  return text;
}

// The conversion itself, with faults masked by the caller.
std::string convert(Extended value) {
  const ExtendedBits bits = extended_bits(value);
  const bool negative = (bits.sign_exponent & 0x8000u) != 0;
  const int biased = bits.sign_exponent & 0x7FFF;
  if (biased == 0 || bits.significand == 0) return negative ? "-0" : "0";

  const Extended a = negative ? -value : value;
  const DecimalDigits digits = decimal_digits(a, biased - kExtendedBias);
  return digits.d >= 36 ? exponent_form(negative, digits) : integer_form(negative, digits);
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
