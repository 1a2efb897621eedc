// The console: the prompt on standard output, the typed line on standard input.
//
// Input comes through the host terminal's own line editing, or from a pipe or a file. A line
// reaches the reader as its characters followed by CR LF: a bare LF is taken as CR LF. The
// prompt's source text is CP866; it is converted to the console's character set
// (common/platform/console.h, which also gives the bytes in and out and the interrupt key).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/platform/console.h"
#include "common/platform/interrupts.h"

namespace lab {

class ConsoleInput {
 public:
  explicit ConsoleInput(int fd = 0) : fd_(fd) {}

  // Skips characters of code 32 or below, reading further lines as needed, then parses one
  // token of at most 32 characters above code 32: optional sign, then decimal digits or "$"
  // and hexadecimal digits. "$FFFFFFFF" -> -1, "-$1" -> -1, "007" -> 7. Text that is not a
  // signed 32-bit integer, or the end of input before a token, gives 0 and sets failure 106.
  std::int32_t read_int32();

  // Discards the rest of the current line: up to and including CR and an LF right after it.
  void skip_line();

 private:
  // The next character, or -1 at the end of input.
  int peek();
  void advance() { have_ = false; }
  bool fill();

  int fd_;
  unsigned char buffer_[4096] = {};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool eof_ = false;
  bool have_ = false;
  int current_ = 0;
  bool lf_due_ = false;    // a bare LF was turned into CR; its LF comes next
  bool after_cr_ = false;  // the last raw byte was CR
};

// Parses a token as read_int32 does; returns false when it is not an integer.
bool parse_int32_token(std::string_view token, std::int32_t& value);

}  // namespace lab
