/*
 * Converts between encodings and brings names to a form in which they can be compared. UTF-8
 * becomes code points through a strict decoder that refuses the whole text at the first malformed
 * character. composed() takes text apart fully, orders the marks and joins them again;
 * folded_name() puts case folding between two such passes. The character data come from included
 * tables that the lookups search by bisection, so each table searched must stay sorted by code;
 * Hangul syllables are computed instead.
 */
#include "labgen/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace labgen {
namespace {

// One step of a decomposition: `first` and `second` may themselves have entries, which
// decompose_into follows.
struct Decomposition {
  char32_t code;
  char32_t first;
  char32_t second;  // 0 for a single character
  bool composes;    // false for the characters that NFC leaves decomposed
};
// Both ends belong to the range; a character in no range has class 0, that of a starter.
struct ClassRange {
  char32_t first;
  char32_t last;
  std::uint8_t combining_class;
};
struct CaseFold {
  char32_t code;
  char32_t folded;
};
struct HiddenRange {
  char32_t first;
  char32_t last;
};

#include "labgen/unicode_tables.inc"

// Hangul syllables compose and decompose by arithmetic, not by table.
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kLeadFirst = 0x1100;
constexpr char32_t kVowelFirst = 0x1161;
// One below the first trailing consonant, so that offset 0 can mean a syllable without one.
constexpr char32_t kTrailFirst = 0x11A7;
constexpr char32_t kVowels = 21;
constexpr char32_t kTrails = 28;
constexpr char32_t kHangulCount = 19 * kVowels * kTrails;

const Decomposition* decomposition_of(char32_t c) {
  const auto* end = std::end(kDecompositions);
  const auto* it = std::lower_bound(std::begin(kDecompositions), end, c,
                                    [](const Decomposition& d, char32_t v) { return d.code < v; });
  return it != end && it->code == c ? it : nullptr;
}

std::uint8_t combining_class(char32_t c) {
  const auto* end = std::end(kCombiningClasses);
  // Finds the first range that begins after c; the one before it is the only range that can hold
  // c, provided the ranges are sorted and do not overlap.
  const auto* it = std::upper_bound(std::begin(kCombiningClasses), end, c,
                                    [](char32_t v, const ClassRange& r) { return v < r.first; });
  if (it == std::begin(kCombiningClasses)) return 0;
  --it;
  return c <= it->last ? it->combining_class : 0;
}

void decompose_into(char32_t c, std::u32string& out) {
  if (c >= kHangulFirst && c < kHangulFirst + kHangulCount) {
    // U+D55C has index 10588 = 18 * 588 + 0 * 28 + 4, which gives U+1112, U+1161 and U+11AB.
    const char32_t index = c - kHangulFirst;
    out += kLeadFirst + index / (kVowels * kTrails);
    out += kVowelFirst + index % (kVowels * kTrails) / kTrails;
    if (index % kTrails != 0) out += kTrailFirst + index % kTrails;
    return;
  }
  const Decomposition* d = decomposition_of(c);
  if (d == nullptr) {
    out += c;
    return;
  }
  // The recursion ends at characters without an entry, so the output holds nothing that the table
  // could split further.
  decompose_into(d->first, out);
  if (d->second != 0) decompose_into(d->second, out);
}

// The pairs that compose, sorted by (first, second).
const std::vector<std::pair<std::uint64_t, char32_t>>& compositions() {
  // Built at the first call and shared by later ones; the initialisation of a local static is
  // thread-safe in C++.
  static const std::vector<std::pair<std::uint64_t, char32_t>> table = [] {
    std::vector<std::pair<std::uint64_t, char32_t>> pairs;
    for (const Decomposition& d : kDecompositions) {
      if (d.composes) pairs.emplace_back((std::uint64_t{d.first} << 32) | d.second, d.code);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }();
  return table;
}

std::optional<char32_t> composition_of(char32_t first, char32_t second) {
  if (first >= kLeadFirst && first < kLeadFirst + 19 && second >= kVowelFirst &&
      second < kVowelFirst + kVowels) {
    return kHangulFirst + ((first - kLeadFirst) * kVowels + (second - kVowelFirst)) * kTrails;
  }
  // A syllable takes a trailing consonant only if it has none yet, that is, if its index is a
  // multiple of 28: U+D558 and U+11AB give U+D55C.
  if (first >= kHangulFirst && first < kHangulFirst + kHangulCount &&
      (first - kHangulFirst) % kTrails == 0 && second > kTrailFirst &&
      second < kTrailFirst + kTrails) {
    return first + (second - kTrailFirst);
  }
  const auto& table = compositions();
  const std::uint64_t key = (std::uint64_t{first} << 32) | second;
  const auto it =
      std::lower_bound(table.begin(), table.end(), key,
                       [](const auto& entry, std::uint64_t v) { return entry.first < v; });
  if (it == table.end() || it->first != key) return std::nullopt;
  return it->second;
}

// Encodes whatever it is given, so c must be neither a surrogate nor above U+10FFFF for the result
// to be UTF-8.
void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at `i`, moving past it; nullopt when there is none.
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& i) {
  // `i` must be inside the text; it moves only on success, so after a failure it still points at
  // the bad character.
  const auto byte = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t code = 0;
  if (byte < 0x80) {
    length = 1;
    code = byte;
  } else if ((byte & 0xE0) == 0xC0) {
    length = 2;
    code = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    length = 3;
    code = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    length = 4;
    code = byte & 0x07;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by length, the least code that needs so many bytes: C0 80 decodes to 0, below 0x80,
  // and is refused as overlong.
  static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  i += length;
  return code;
}

}  // namespace

std::optional<std::u32string> utf8_to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<char32_t> c = next_utf8(text, i);
    if (!c) return std::nullopt;
    out += *c;
  }
  return out;
}

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII bytes skip the decoder, since each is a whole character.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else if (!next_utf8(text, i)) {
      return false;
    }
  }
  return true;
}

std::string code_points_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) append_utf8(c, out);
  return out;
}

std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  // Enough for the worst case: a 2-byte unit becomes at most 3 bytes of UTF-8, and a 4-byte pair
  // becomes 4.
  out.reserve(bytes.size() + bytes.size() / 2);
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (char32_t{a} << 8) | b : (char32_t{b} << 8) | a;
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 4 > bytes.size()) return std::nullopt;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    append_utf8(c, out);
  }
  return out;
}

std::string windows1251_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    // The table covers only the upper half of the byte values, hence the offset of 0x80.
    append_utf8(b < 0x80 ? char32_t{b} : char32_t{kWindows1251[b - 0x80]}, out);
  }
  return out;
}

// Decomposes every character, puts each run of combining marks in the order of their classes
// (a stable sort: marks of one class keep their order), then composes each mark with the last
// starter before it unless a mark of the same or a zero class stands between them.
std::u32string composed(std::u32string_view text) {
  std::u32string chars;
  chars.reserve(text.size());
  for (const char32_t c : text) decompose_into(c, chars);
  for (std::size_t i = 0; i < chars.size();) {
    if (combining_class(chars[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < chars.size() && combining_class(chars[end]) != 0) ++end;
    // The run ends before the next starter, so a mark is never sorted across one.
    std::stable_sort(chars.begin() + static_cast<std::ptrdiff_t>(i),
                     chars.begin() + static_cast<std::ptrdiff_t>(end), [](char32_t a, char32_t b) {
                       return combining_class(a) < combining_class(b);
                     });
    i = end;
  }
  std::u32string out;
  out.reserve(chars.size());
  std::size_t starter = std::u32string::npos;  // in `out`
  bool next_to_starter = false;                // nothing has been kept since the starter
  int last_class = 0;                          // of the last character kept since the starter
  for (const char32_t c : chars) {
    const int cls = combining_class(c);
    // A character of class 0 passes only when it directly follows the starter, which is how a
    // Hangul vowel joins its lead. After a successful join neither flag changes, so the next mark
    // is tested against the joined character: a, U+0323 (class 220) and U+0302 (class 230) become
    // U+1EAD in two steps.
    if (starter != std::u32string::npos &&
        (next_to_starter || (last_class != 0 && last_class < cls))) {
      if (const std::optional<char32_t> both = composition_of(out[starter], c)) {
        out[starter] = *both;
        continue;
      }
    }
    if (cls == 0) {
      starter = out.size();
      next_to_starter = true;
    } else {
      next_to_starter = false;
      last_class = cls;
    }
    out += c;
  }
  return out;
}

char32_t folded_case(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  const auto* end = std::end(kCaseFolds);
  const auto* it = std::lower_bound(std::begin(kCaseFolds), end, c,
                                    [](const CaseFold& f, char32_t v) { return f.code < v; });
  return it != end && it->code == c ? it->folded : c;
}

std::u32string folded_name(std::u32string_view text) {
  // Composing first lets the case table see a letter and its accent as one character.
  std::u32string out = composed(text);
  for (char32_t& c : out) c = folded_case(c);
  // Folding can create a pair that composes, hence the second pass: H with U+0331 has no composed
  // form, but h with U+0331 is U+1E96.
  return composed(out);
}

bool is_hidden_character(char32_t c) {
  const auto* end = std::end(kHiddenCharacters);
  // The same search as in combining_class, over inclusive ranges.
  const auto* it = std::upper_bound(std::begin(kHiddenCharacters), end, c,
                                    [](char32_t v, const HiddenRange& r) { return v < r.first; });
  if (it == std::begin(kHiddenCharacters)) return false;
  --it;
  return c <= it->last;
}

}  // namespace labgen
