// The shortest text of a double, as std::to_chars(first, last, value) writes it: the fewest
// characters that read back as the same double, in the fixed or the scientific form, whichever
// is shorter (the fixed one on a tie), and of those the closest to the double, an exact tie
// going to the even digit: 0.1 -> "0.1", 1e20 -> "1e+20", 0.001 -> "0.001",
// 2^62 -> "4611686018427387904".
// For a C++ library without that overload (web/compat/charconv). The digits come from exact
// whole-number arithmetic on the double's rounding interval, with no printf or strtod (which in
// WebAssembly work in software quadruple precision, and made the key's numbers slow);
// tests/labgen_shortest_text_test.cpp holds it against the native one.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>

namespace lab_compat {

namespace shortest_detail {

// An unsigned whole number of up to kLimbs 32-bit limbs, least significant first: enough for
// a finite double's scaled value, its rounding bounds and ten times any of them (under 2^1140).
class Big {
 public:
  static constexpr int kLimbs = 40;

  explicit Big(std::uint64_t value = 0) {
    limb_[0] = static_cast<std::uint32_t>(value);
    limb_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = limb_[1] != 0 ? 2 : limb_[0] != 0 ? 1 : 0;
  }

  void shift_left(int bits) {
    if (size_ == 0 || bits == 0) return;
    const int limbs = bits / 32;
    const int rest = bits % 32;
    if (rest != 0) {
      limb_[size_] = 0;
      for (int i = size_; i > 0; --i) {
        limb_[i] = (limb_[i] << rest) | (limb_[i - 1] >> (32 - rest));
      }
      limb_[0] <<= rest;
      if (limb_[size_] != 0) ++size_;
    }
    if (limbs != 0) {
      for (int i = size_; i-- > 0;) limb_[i + limbs] = limb_[i];
      for (int i = 0; i < limbs; ++i) limb_[i] = 0;
      size_ += limbs;
    }
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb_[i]) * factor + carry;
      limb_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void multiply_by_power_of_10(int power) {
    for (; power >= 9; power -= 9) multiply(1000000000u);
    static constexpr std::uint32_t kSmall[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    if (power > 0) multiply(kSmall[power]);
  }

  // this += other.
  void add(const Big& other) {
    std::uint64_t carry = 0;
    const int size = size_ > other.size_ ? size_ : other.size_;
    for (int i = 0; i < size; ++i) {
      const std::uint64_t sum = static_cast<std::uint64_t>(i < size_ ? limb_[i] : 0) +
                                (i < other.size_ ? other.limb_[i] : 0) + carry;
      limb_[i] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    size_ = size;
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  // this -= other, where other <= this.
  void subtract(const Big& other) {
    std::uint32_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t take =
          static_cast<std::uint64_t>(i < other.size_ ? other.limb_[i] : 0) + borrow;
      borrow = limb_[i] < take ? 1 : 0;
      limb_[i] = static_cast<std::uint32_t>(limb_[i] - take);
    }
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }

  // this /= divisor; the remainder.
  std::uint32_t divide_small(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_; i-- > 0;) {
      const std::uint64_t part = (remainder << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
    return static_cast<std::uint32_t>(remainder);
  }

  bool is_zero() const { return size_ == 0; }

  // -1, 0 or 1 as a is less than, equal to or greater than b.
  friend int compare(const Big& a, const Big& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_; i-- > 0;) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    }
    return 0;
  }

  // compare(a + b, c).
  friend int compare_sum(const Big& a, const Big& b, const Big& c) {
    Big sum = a;
    sum.add(b);
    return compare(sum, c);
  }

 private:
  std::uint32_t limb_[kLimbs + 1];
  int size_;
};

// A positive finite double as r / s, its rounding interval running from (r - m_minus) / s to
// (r + m_plus) / s, its ends included when the significand is even (reading rounds a tie to
// the even one), scaled by a power of 10 so that r / s and the interval's top lie below 1 and
// the top is at least 1/10: value = r / s * 10^k.
struct ScaledValue {
  Big r, s, m_plus, m_minus;
  bool ends_included = false;
  int k = 0;

  // Whether the interval's top reaches `limit` / s.
  bool top_reaches(const Big& limit) const {
    const int order = compare_sum(r, m_plus, limit);
    return ends_included ? order >= 0 : order > 0;
  }
};

inline ScaledValue scaled_value(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int power = -1074;  // value = significand * 2^power
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    power = biased - 1075;
  }
  // Just above a power of 2 the doubles below are half as far apart as those above.
  const int narrow_below = biased > 1 && significand == std::uint64_t{1} << 52 ? 1 : 0;

  ScaledValue v{Big(significand), Big(1), Big(1), Big(1), (significand & 1) == 0, 0};
  if (power >= 0) {
    v.r.shift_left(power + 1 + narrow_below);
    v.s.shift_left(1 + narrow_below);
    v.m_plus.shift_left(power + narrow_below);
    v.m_minus.shift_left(power);
  } else {
    v.r.shift_left(1 + narrow_below);
    v.s.shift_left(1 - power + narrow_below);
    v.m_plus.shift_left(narrow_below);
  }

  // k from the binary exponent, ceil(binary_exponent * log10(2)) give or take one; the loops
  // below settle it.
  int top_bit = 63;
  while ((significand >> top_bit) == 0) --top_bit;
  const int binary_exponent = power + top_bit;  // 2^binary_exponent <= value
  v.k = binary_exponent * 78913 / 262144;       // 78913 / 2^18 is about log10(2)
  if (binary_exponent > 0) ++v.k;
  if (v.k >= 0) {
    v.s.multiply_by_power_of_10(v.k);
  } else {
    v.r.multiply_by_power_of_10(-v.k);
    v.m_plus.multiply_by_power_of_10(-v.k);
    v.m_minus.multiply_by_power_of_10(-v.k);
  }
  while (v.top_reaches(v.s)) {
    v.s.multiply(10);
    ++v.k;
  }
  for (;;) {  // k one too large: the top below 1/10
    ScaledValue tenfold = v;
    tenfold.r.multiply(10);
    tenfold.m_plus.multiply(10);
    if (tenfold.top_reaches(v.s)) break;
    tenfold.m_minus.multiply(10);
    --tenfold.k;
    v = tenfold;
  }
  return v;
}

// The decimal digits and the exponent of the first of them of the shortest text that reads
// back as `value` (finite, not 0, no sign), the closest such text, an exact tie to the even
// digit: the digits of r / s one by one until the text ending there, or the one a unit above
// it, lies inside the rounding interval.
inline int shortest_digits(double value, char* digits, int& exponent) {
  ScaledValue v = scaled_value(value);
  Big& r = v.r;
  const Big& s = v.s;
  exponent = v.k - 1;
  int count = 0;
  for (;;) {
    r.multiply(10);
    v.m_plus.multiply(10);
    v.m_minus.multiply(10);
    int digit = 0;
    while (compare(r, s) >= 0) {
      r.subtract(s);
      ++digit;
    }
    const int below = compare(r, v.m_minus);
    const bool low_inside = v.ends_included ? below <= 0 : below < 0;
    const bool high_inside = v.top_reaches(s);
    if (!low_inside && !high_inside) {
      digits[count++] = static_cast<char>('0' + digit);
      continue;
    }
    if (low_inside && high_inside) {
      Big twice = r;
      twice.shift_left(1);
      const int order = compare(twice, s);
      if (order > 0 || (order == 0 && digit % 2 == 1)) ++digit;
    } else if (high_inside) {
      ++digit;
    }
    digits[count++] = static_cast<char>('0' + digit);
    break;
  }
  // A last digit rounded up to 10 carries into the ones before it.
  for (int i = count - 1; i > 0 && digits[i] > '9'; --i) {
    digits[i] = '0';
    ++digits[i - 1];
  }
  if (digits[0] > '9') {
    digits[0] = '1';
    ++exponent;
  }
  while (count > 1 && digits[count - 1] == '0') --count;
  return count;
}

// The decimal digits of a whole number below 2^64, into `out`; their count.
inline int whole_digits(std::uint64_t whole, char* out) {
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// The exact decimal digits of a whole double, not 0, into `out`; their count. The fixed form
// of a whole number shows them: below 2^53 they are its shortest digits padded with zeros,
// above they are as many and closer.
inline int exact_whole_digits(double value, char* out) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1}
                                                                                  << 52;
  const int power = biased - 1075;  // whole and not 0: power >= -52
  if (power <= 11) {
    return whole_digits(power >= 0 ? significand << power : significand >> -power, out);
  }
  // Beyond 2^64: the digits of significand * 2^power by repeated division by 10^9.
  Big number(significand);
  number.shift_left(power);
  char reversed[320];
  int count = 0;
  for (;;) {
    std::uint32_t remainder = number.divide_small(1000000000u);
    const bool last = number.is_zero();
    for (int i = 0; i < 9 && (!last || remainder != 0); ++i) {
      reversed[count++] = static_cast<char>('0' + remainder % 10);
      remainder /= 10;
    }
    if (last) break;
  }
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace shortest_detail

// The text of `value` into [first, last), as std::to_chars(first, last, value) writes it.
inline std::to_chars_result shortest_text(char* first, char* last, double value) {
  using namespace shortest_detail;
  char text[340];
  int size = 0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (bits >> 63) text[size++] = '-';
  const double magnitude = bits >> 63 ? -value : value;
  if (magnitude == 0) {
    text[size++] = '0';
  } else {
    char digits[20];
    int exponent = 0;
    const int count = shortest_digits(magnitude, digits, exponent);
    // The scientific form: d.ddde+XX, at least two digits of exponent.
    const int magnitude_of_exponent = exponent < 0 ? -exponent : exponent;
    const int scientific = count + (count > 1 ? 1 : 0) + 2 + (magnitude_of_exponent >= 100 ? 3 : 2);
    // The fixed form: as many characters as its digits, its point and its leading zeros.
    const int fixed =
        exponent >= 0 ? (count <= exponent + 1 ? exponent + 1 : count + 1) : count + 1 - exponent;
    if (fixed <= scientific) {
      if (exponent >= 0 && count <= exponent + 1) {
        size += exact_whole_digits(magnitude, text + size);
      } else if (exponent >= 0) {
        std::memcpy(text + size, digits, static_cast<std::size_t>(exponent + 1));
        size += exponent + 1;
        text[size++] = '.';
        std::memcpy(text + size, digits + exponent + 1,
                    static_cast<std::size_t>(count - exponent - 1));
        size += count - exponent - 1;
      } else {
        text[size++] = '0';
        text[size++] = '.';
        for (int i = 0; i < -exponent - 1; ++i) text[size++] = '0';
        std::memcpy(text + size, digits, static_cast<std::size_t>(count));
        size += count;
      }
    } else {
      text[size++] = digits[0];
      if (count > 1) {
        text[size++] = '.';
        std::memcpy(text + size, digits + 1, static_cast<std::size_t>(count - 1));
        size += count - 1;
      }
      text[size++] = 'e';
      text[size++] = exponent < 0 ? '-' : '+';
      if (magnitude_of_exponent >= 100)
        text[size++] = static_cast<char>('0' + magnitude_of_exponent / 100);
      text[size++] = static_cast<char>('0' + magnitude_of_exponent / 10 % 10);
      text[size++] = static_cast<char>('0' + magnitude_of_exponent % 10);
    }
  }
  if (last - first < size) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(size));
  return {first + size, std::errc{}};
}

}  // namespace lab_compat
