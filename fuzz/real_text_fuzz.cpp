// Fuzz target: extended_text and write_extended against a model in exact integer arithmetic.
//
// The model carries out the text form's steps with every Extended operation done exactly on
// integers and rounded to 64 significant bits, to nearest with ties to even, by hand: the
// powers of ten are 5^n * 2^n as big integers rounded once, products are exact 128-bit
// products, quotients are long divisions with a sticky remainder. Then it rounds the 18
// digits to whole units and lays out the text as the steps say.
//
// Input bytes 0..7 are the significand and 8..9 the sign and exponent (canonical, finite);
// byte 10, if present, names status flags left raised before the conversion, which must find
// them unchanged afterwards; byte 11 steers the value: bit 0 moves the exponent to -70..130
// (fractions, integers and the start of the scientific form), bit 1 makes it an integer below
// 2^63.
#include <sys/mman.h>
#include <unistd.h>

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/extended.h"
#include "common/fpu.h"
#include "common/real_text.h"
#include "common/text_stream.h"

namespace {

using u128 = unsigned __int128;

// sig * 2^exp, exactly.
struct Exact {
  std::uint64_t sig;
  int exp;
};

int bit_length(u128 n) {
  int bits = 0;
  while (n != 0) {
    ++bits;
    n >>= 1;
  }
  return bits;
}

// n * 2^exp (plus a positive amount below one unit of n's last bit when `sticky`) rounded to
// 64 significant bits, to nearest, ties to even.
Exact round64(u128 n, int exp, bool sticky) {
  const int bits = bit_length(n);
  if (bits <= 64) {
    if (sticky) std::abort();  // callers give at least 65 bits with a sticky remainder
    return {static_cast<std::uint64_t>(n), exp};
  }
  const int shift = bits - 64;
  u128 kept = n >> shift;
  const u128 rest = n & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  if (rest > half || (rest == half && (sticky || (kept & 1)))) ++kept;
  int out_exp = exp + shift;
  if (bit_length(kept) > 64) {
    kept >>= 1;
    ++out_exp;
  }
  return {static_cast<std::uint64_t>(kept), out_exp};
}

Exact mul(Exact a, Exact b) { return round64(u128{a.sig} * b.sig, a.exp + b.exp, false); }

Exact div(Exact a, Exact b) {
  u128 q = a.sig / b.sig;
  u128 r = a.sig % b.sig;
  int fraction_bits = 0;
  while (bit_length(q) < 66) {
    r <<= 1;
    q <<= 1;
    if (r >= b.sig) {
      r -= b.sig;
      q |= 1;
    }
    ++fraction_bits;
  }
  return round64(q, a.exp - b.exp - fraction_bits, r != 0);
}

// The integer nearest to a value below 2^63, ties to even.
std::uint64_t round_to_integer(Exact a) {
  if (a.exp >= 0) {
    if (a.exp >= 64 || (a.sig >> (63 - a.exp)) != 0) {
      std::fprintf(stderr, "the scaled value is not below 2^63\n");
      std::abort();
    }
    return a.sig << a.exp;
  }
  if (a.exp < -64) return 0;  // below 2^64 * 2^-65 = 0.5
  const int shift = -a.exp;
  const u128 n = a.sig;
  const u128 whole = n >> shift;
  const u128 rest = n & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  return static_cast<std::uint64_t>(whole +
                                    ((rest > half || (rest == half && (whole & 1))) ? 1 : 0));
}

// The Extended value nearest to 10^n: 5^n as 32-bit limbs, rounded to 64 bits, times 2^n.
Exact nearest_power_of_ten(int n) {
  std::vector<std::uint32_t> limbs{1};
  for (int i = 0; i < n; ++i) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * 5 + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  const auto bit = [&](int i) {
    return (limbs[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u;
  };
  int bits = static_cast<int>(limbs.size() - 1) * 32;
  for (std::uint32_t top = limbs.back(); top != 0; top >>= 1) ++bits;
  if (bits <= 64) {
    std::uint64_t value = 0;
    for (int i = bits - 1; i >= 0; --i) value = (value << 1) | bit(i);
    return {value, n};
  }
  const int shift = bits - 64;
  u128 top = 0;  // the 64 kept bits and the first dropped one
  for (int i = bits - 1; i >= shift - 1; --i) top = (top << 1) | bit(i);
  bool sticky = false;
  for (int i = shift - 2; i >= 0 && !sticky; --i) sticky = bit(i) != 0;
  return round64(top, n + shift - 1, sticky);
}

struct Powers {
  Exact c[9];  // 10^(8 * 2^k)
  Exact c4096;
  Powers() {
    for (int k = 0; k < 9; ++k) c[k] = nearest_power_of_ten(8 << k);
    c4096 = nearest_power_of_ten(4096);
  }
};

const Powers& powers() {
  static const Powers kPowers;
  return kPowers;
}

// The text, or nothing where the steps give none: for n = -4096 (magnitudes near 10^4113)
// floor(m / 8) = 512 has only bit 9 set, which no power of the table stands for, so the value
// is not scaled and has no 18 digits. (For n = 4096 it stays tiny and rounds to 0.)
std::optional<std::string> model_text(lab::ExtendedBits x) {
  const bool negative = (x.sign_exponent & 0x8000) != 0;
  const int biased = x.sign_exponent & 0x7FFF;
  if (biased == 0 || x.significand == 0) return negative ? "-0" : "0";
  const int e2 = biased - lab::kExtendedBias;
  Exact a{x.significand, e2 - 63};

  // d = floor(e2 * 19728 / 65536), rounding toward minus infinity.
  const std::int64_t product = std::int64_t{e2} * 19728;
  int d = static_cast<int>(product >= 0 ? product / 65536 : -((-product + 65535) / 65536));

  const int n = 17 - d;
  if (n == -4096) return std::nullopt;
  int m = n < 0 ? -n : n;
  if (n > 4096) {
    a = mul(a, powers().c4096);
    m -= 4096;
  } else if (n < -4096) {
    a = div(a, powers().c4096);
    m -= 4096;
  }
  static const std::uint64_t kSmall[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  Exact p{kSmall[m % 8], 0};
  for (int k = 0; k <= 8; ++k) {
    if (((m / 8) >> k) & 1) p = mul(p, powers().c[k]);
  }
  const Exact v = n > 0 ? mul(a, p) : n < 0 ? div(a, p) : a;

  std::uint64_t whole = round_to_integer(v);
  if (whole >= 1000000000000000000u) {
    whole = round_to_integer(div(Exact{whole, 0}, Exact{10, 0}));
    ++d;
  }
  if (whole >= 1000000000000000000u) {
    std::fprintf(stderr, "the value has no 18-digit form: %llu\n",
                 static_cast<unsigned long long>(whole));
    std::abort();
  }
  char digits[19];
  std::snprintf(digits, sizeof digits, "%018llu", static_cast<unsigned long long>(whole));

  std::string text;
  if (d >= 36) {
    char exponent[8];
    std::snprintf(exponent, sizeof exponent, "%04d", d);
    text += negative ? '-' : ' ';
    text += digits[0];
    text += '.';
    text.append(digits + 1, 17);
    text += "E+";
    text += exponent;
    return text;
  }
  std::string kept;
  const int k = d + 1;
  if (k >= 18) {
    kept.assign(digits, 18);
  } else if (k >= 0) {
    kept.assign(digits, static_cast<std::size_t>(k));
    if (digits[k] >= '5') {
      int i = k - 1;
      while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
        kept[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++kept[static_cast<std::size_t>(i)];
      } else {
        kept = "1";
        ++d;
      }
    }
  }
  if (negative) text += '-';
  if (d < 0) return text += '0';
  for (int i = 0; i <= d; ++i) {
    text += i < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(i)] : '0';
  }
  return text;
}

std::uint16_t control_word() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

[[noreturn]] void mismatch(const char* what, lab::ExtendedBits x, const std::string& got,
                           const std::string& expected) {
  std::fprintf(stderr,
               "%s for sign/exponent %04X significand %016llX: got \"%s\", expected \"%s\"\n", what,
               x.sign_exponent, static_cast<unsigned long long>(x.significand), got.c_str(),
               expected.c_str());
  std::abort();
}

int g_output_fd = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lab::settle_floating_point();
  powers();
  g_output_fd = memfd_create("text_output", 0);
  if (g_output_fd < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  lab::ExtendedBits x{};
  std::memcpy(&x.significand, data, 8);
  std::memcpy(&x.sign_exponent, data + 8, 2);
  const unsigned steer = size > 11 ? data[11] : 0;
  if (steer & 1) {
    const int near = (x.sign_exponent & 0x7FFF) % 201 - 70;
    x.sign_exponent =
        static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | (near + lab::kExtendedBias));
  }
  if (steer & 2) {
    const int e2 = (x.sign_exponent & 0x7FFF) % 63;
    x.sign_exponent =
        static_cast<std::uint16_t>((x.sign_exponent & 0x8000) | (e2 + lab::kExtendedBias));
    x.significand &= ~((std::uint64_t{1} << (63 - e2)) - 1);  // no fraction bits
  }
  const int biased = x.sign_exponent & 0x7FFF;
  if (biased == 0x7FFF) return 0;  // infinities and NaNs: no operation leaves them
  constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  if (biased == 0) {
    x.significand &= ~kIntegerBit;
  } else {
    x.significand |= kIntegerBit;
  }
  const std::optional<std::string> model = model_text(x);
  const std::string expected = model.value_or("");

  int raised = 0;
  if (size > 10) {
    const int flags[5] = {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW, FE_UNDERFLOW, FE_INEXACT};
    for (int i = 0; i < 5; ++i) {
      if ((data[10] >> i) & 1) raised |= flags[i];
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(raised);
  const std::uint16_t control_before = control_word();
  const lab::Extended value = lab::extended_from_bits(x);

  const std::string text = lab::extended_text(value);
  if (model && text != expected) mismatch("extended_text", x, text, expected);
  if (std::fetestexcept(FE_ALL_EXCEPT) != raised)
    mismatch("status flags changed", x, text, expected);
  if (control_word() != control_before || std::fegetround() != FE_TONEAREST) {
    mismatch("control settings changed", x, text, expected);
  }
  std::feclearexcept(FE_ALL_EXCEPT);

  if (ftruncate(g_output_fd, 0) != 0 || lseek(g_output_fd, 0, SEEK_SET) != 0) std::abort();
  {
    lab::TextStream stream;
    stream.attach(g_output_fd);  // a device: the statement's end hands the text over
    lab::write_extended(stream, value);
    stream.end_write_statement();
  }
  if (lab::pending_io_error() != 0) mismatch("write_extended failed", x, "", expected);
  char written[64] = {};
  const ssize_t length = pread(g_output_fd, written, sizeof written, 0);
  const std::string from_stream(written, length > 0 ? static_cast<std::size_t>(length) : 0);
  if (from_stream != text) mismatch("write_extended", x, from_stream, text);
  return 0;
}
