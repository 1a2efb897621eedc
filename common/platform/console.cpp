/*
 * Converts CP866 to UTF-8 one byte at a time: each byte is mapped to a code point, which is then
 * written in one to three bytes.
 */
#include "common/platform/console.h"

namespace lab {

std::string cp866_to_utf8(std::string_view cp866) {
  std::string out;
  for (const char ch : cp866) {
    const unsigned c = static_cast<unsigned char>(ch);
    unsigned code;
    if (c < 0x80) {
      code = c;
    } else if (c < 0xB0) {  // А..Я, а..п
      // 0x80 gives U+0410 and 0xAF gives U+043F; U+0440 follows only at 0xE0, hence the second
      // range.
      code = 0x0410 + (c - 0x80);
    } else if (c >= 0xE0 && c < 0xF0) {  // р..я
      code = 0x0440 + (c - 0xE0);
    } else if (c == 0xF0) {
      code = 0x0401;  // Ё
    } else if (c == 0xF1) {
      code = 0x0451;  // ё
    } else {
      code = 0xFFFD;  // box drawing and the rest: not used by the programs' texts
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      // Only U+FFFD reaches this branch, giving EF BF BD.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace lab
