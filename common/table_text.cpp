/*
 * Appends one element's text, with the overload choosing the form.
 */
#include "common/table_text.h"

#include <charconv>

#include "common/real_text.h"

namespace lab {

void append_field(std::string& text, std::int32_t value) {
  // -2147483648 takes 11 characters, so to_chars always fits.
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

void append_field(std::string& text, Extended value) { text += extended_text(value); }

}  // namespace lab
