/*
 * Turns raw input bytes into a stream in which line ends read as CR LF, and takes integers from
 * it. Both readers go through peek(), which holds one character until advance() releases it, and
 * fill() reloads the buffer once it is used up. Both do nothing while an I/O error is pending.
 */
#include "common/console.h"

#include "common/failure.h"
#include "common/text_stream.h"

namespace lab {

bool ConsoleInput::fill() {
  // The end is remembered, so a source that has once returned zero bytes is not read again.
  if (eof_) return false;
  const std::size_t got = read_console_input(fd_, buffer_, sizeof buffer_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  pos_ = 0;
  len_ = got;
  return true;
}

int ConsoleInput::peek() {
  if (have_) return current_;
  // Tested before the buffer, so a final bare LF still yields its LF when no input follows.
  if (lf_due_) {
    lf_due_ = false;
    current_ = '\n';
  } else {
    if (pos_ == len_ && !fill()) return -1;
    const unsigned char raw = buffer_[pos_++];
    if (raw == '\n' && !after_cr_) {
      current_ = '\r';
      lf_due_ = true;
    } else {
      current_ = raw;
    }
    after_cr_ = raw == '\r';
  }
  have_ = true;
  return current_;
}

bool parse_int32_token(std::string_view token, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  const bool hex = i < token.size() && token[i] == '$';
  if (hex) ++i;
  if (i == token.size()) return false;
  std::uint64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    // Cannot wrap: the value was at most 0xFFFFFFFF, and sixteen times that plus 15 fits in 64
    // bits.
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    if (magnitude > 0xFFFFFFFFu) return false;  // past 32 bits: no value can come back
  }
  if (hex) {
    std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
    if (negative) pattern = 0u - pattern;
    value = static_cast<std::int32_t>(pattern);
    return true;
  }
  // The negative side reaches one further: "-2147483648" passes, "2147483648" fails.
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return false;
  value = negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
  return true;
}

std::int32_t ConsoleInput::read_int32() {
  if (pending_io_error() != 0) return 0;
  int c;
  while ((c = peek()) >= 0 && c <= 32) advance();
  char token[32];
  std::size_t length = 0;
  // The character that ends the token stays unread, so a following skip_line() still finds this
  // line's CR.
  while (length < sizeof token && (c = peek()) > 32) {
    token[length++] = static_cast<char>(c);
    advance();
  }
  std::int32_t value = 0;
  if (length == 0 || !parse_int32_token(std::string_view(token, length), value)) {
    set_io_error(kErrorInvalidNumber);
    return 0;
  }
  return value;
}

void ConsoleInput::skip_line() {
  if (pending_io_error() != 0) return;
  int c;
  while ((c = peek()) >= 0) {
    advance();
    if (c == '\r') {
      if (peek() == '\n') advance();
      return;
    }
  }
}

}  // namespace lab
