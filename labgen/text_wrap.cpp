/*
 * Fills lines greedily, word by word, counting UTF-8 characters so that Cyrillic text wraps at the
 * same width as Latin.
 */
#include "labgen/text_wrap.h"

namespace labgen {
namespace {

// Characters, not bytes, of UTF-8 text: Cyrillic takes two bytes a letter.
std::size_t characters(std::string_view word) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx, so counting the others counts characters.
  for (const char c : word) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string wrapped(std::string_view text, std::size_t indent) {
  constexpr std::size_t kWidth = 78;
  std::string out;
  std::size_t line = 0;  // characters on the current line
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    const std::size_t width = characters(word);
    // With 70 characters on the line, a word of 7 still fits (70 + 1 + 7 = 78) and one of 8 moves
    // down; a word wider than the line is never split.
    if (line > 0 && line + 1 + width > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      line = indent;
    } else if (line > 0) {
      out += ' ';
      ++line;
    }
    out += word;
    line += width;
    at = end + 1;
  }
  return out + "\n";
}

std::string paragraph(std::string_view text, std::size_t indent) {
  std::string out(1, '\n');
  out += wrapped(text, indent);
  return out;
}

}  // namespace labgen
