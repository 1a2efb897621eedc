// The shortest text of a double, as std::to_chars(first, last, value) writes it: the fewest
// characters that read back as the same double, in the fixed or the scientific form, whichever
// is shorter (the fixed one on a tie), and of those the closest to the double:
// 0.1 -> "0.1", 1e20 -> "1e+20", 0.001 -> "0.001", 2^62 -> "4611686018427387904".
// Built on printf and strtod, which round correctly, for a C++ library without that overload
// (web/compat/charconv); tests/labgen_shortest_text_test.cpp holds it against the native one.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lab_compat {

// The decimal digits (no leading zero) and the exponent of the first one of a text of length
// `count` digits that reads back as `value` and is the closest such text, if there is one:
// printf rounds correctly, so its text of that length is the closest; when that one does not
// read back, the text one unit beyond it, on the other side of `value`, may (the rounding
// interval of a power of 2 is twice as wide above it as below).
inline bool digits_of_length(double value, int count, std::string& digits, int& exponent) {
  using namespace std;
  char text[48];
  snprintf(text, sizeof text, "%.*e", count - 1, value);
  digits.clear();
  const char* at = text;
  for (; *at != 'e'; ++at) {
    if (*at >= '0' && *at <= '9') digits += *at;
  }
  exponent = atoi(at + 1);
  const double read = strtod(text, nullptr);
  if (read == value) return true;
  // One unit in the last digit towards `value`.
  string other = digits;
  int step = read < value ? 1 : -1;
  for (size_t i = other.size(); i-- > 0 && step != 0;) {
    const int d = other[i] - '0' + step;
    step = d > 9 ? 1 : d < 0 ? -1 : 0;
    other[i] = static_cast<char>('0' + (d + 10) % 10);
  }
  int other_exponent = exponent;
  if (step == 1) {  // 9.99 up to 10.0: one more digit, dropped again as a 0
    other.insert(other.begin(), '1');
    other.pop_back();
    ++other_exponent;
  } else if (other[0] == '0') {  // 1.00 down to 0.99: one digit fewer
    other.erase(other.begin());
    --other_exponent;
    if (other.empty()) return false;
  }
  const string candidate = string(signbit(value) ? "-" : "") + other.substr(0, 1) + "." +
                           other.substr(1) + "e" + to_string(other_exponent);
  if (strtod(candidate.c_str(), nullptr) != value) return false;
  digits = other;
  exponent = other_exponent;
  return true;
}

// The text of `value` into [first, last), as std::to_chars(first, last, value) writes it.
inline std::to_chars_result shortest_text(char* first, char* last, double value) {
  using namespace std;
  string digits;
  int exponent = 0;
  // The fewest digits that read back. A text of n digits that reads back is one of n + 1
  // digits that does (a 0 after it), so "some text of n digits reads back" holds from the
  // shortest length up, and 17 digits always do. Each try is a printf and a strtod, which in
  // WebAssembly work in software quadruple precision, so few tries: most doubles of the key
  // need 16 or 17 digits, which 15 rules out at once; shorter ones are found by halving.
  string tried;
  int tried_exponent = 0;
  const auto reads_back = [&](int count) {
    if (!lab_compat::digits_of_length(value, count, tried, tried_exponent)) return false;
    digits = tried;
    exponent = tried_exponent;
    return true;
  };
  if (!reads_back(15)) {
    if (!reads_back(16)) reads_back(17);
  } else {
    int low = 1;    // at most the shortest length
    int high = 15;  // a length that reads back, whose text `digits` holds
    while (low < high) {
      const int middle = (low + high) / 2;
      if (reads_back(middle)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const string sign = signbit(value) ? "-" : "";
  const string sci = sign + digits.substr(0, 1) + (digits.size() > 1 ? "." : "") +
                     digits.substr(1) + "e" + (exponent < 0 ? "-" : "+") +
                     (abs(exponent) < 10 ? "0" : "") + to_string(abs(exponent));
  string fixed = sign;
  const int count = static_cast<int>(digits.size());
  if (exponent >= 0) {
    if (count <= exponent + 1) {
      // A whole number: its exact digits are as many as the shortest ones padded with zeros,
      // and closer (the same below 2^53, where every whole double is shortest exactly).
      char whole[400];
      snprintf(whole, sizeof whole, "%.0f", value);
      fixed = whole;
    } else {
      fixed += digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<size_t>(exponent + 1));
    }
  } else {
    fixed += "0." + string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  const string& chosen = fixed.size() <= sci.size() ? fixed : sci;
  if (static_cast<size_t>(last - first) < chosen.size()) return {last, errc::value_too_large};
  memcpy(first, chosen.data(), chosen.size());
  return {first + chosen.size(), errc{}};
}

}  // namespace lab_compat
