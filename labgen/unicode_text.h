// The little of Unicode that labgen needs for names that teachers type: UTF-8 and UTF-16
// decoded and encoded, Windows-1251 read, the composed form (NFC) that file systems compare
// names by, simple case folding, and the characters that are invisible or steer the text's
// direction. The character data are those of scripts/unicode_tables.py.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace labgen {

// The code points of UTF-8 text; nullopt when it is no UTF-8 (a stray byte, an overlong form,
// a surrogate, past U+10FFFF).
std::optional<std::u32string> utf8_to_code_points(std::string_view text);
std::string code_points_to_utf8(std::u32string_view text);
bool is_utf8(std::string_view text);

// UTF-16 bytes (no byte order mark) in the given order as UTF-8; nullopt for an odd length or
// a surrogate out of its pair.
std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian);

// Windows-1251 (Cyrillic) bytes as UTF-8: "\xC8\xE2\xE0\xED\xEE\xE2" -> "Иванов".
std::string windows1251_to_utf8(std::string_view bytes);

// The canonical composition (NFC): "E" + U+0301 -> "É"; Hangul syllables too.
std::u32string composed(std::u32string_view text);

// Simple case folding, one character to one: 'A' -> 'a', 'Ж' -> 'ж', 'Σ' and 'ς' -> 'σ'.
char32_t folded_case(char32_t c);
// Both: the form in which two names are the same folder on a file system that folds case and
// composes ("ÉLISE" with a combining accent and "élise" are one).
std::u32string folded_name(std::u32string_view text);

// A control character, a format character (U+200B, U+202E, U+FEFF...) or a line or paragraph
// separator (U+2028, U+2029): the categories Cc, Cf, Zl and Zp.
bool is_hidden_character(char32_t c);

}  // namespace labgen
