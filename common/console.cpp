#include "common/console.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/failure.h"
#include "common/text_stream.h"

namespace lab {

bool ConsoleInput::fill() {
  if (eof_) return false;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_, sizeof buffer_);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    eof_ = true;
    return false;
  }
  pos_ = 0;
  len_ = static_cast<std::size_t>(got);
  return true;
}

int ConsoleInput::peek() {
  if (have_) return current_;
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
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    if (magnitude > 0xFFFFFFFFu) return false;  // past 32 bits: no value can come back
  }
  if (hex) {
    std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
    if (negative) pattern = 0u - pattern;
    value = static_cast<std::int32_t>(pattern);
    return true;
  }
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

std::string cp866_to_utf8(std::string_view cp866) {
  std::string out;
  for (const char ch : cp866) {
    const unsigned c = static_cast<unsigned char>(ch);
    unsigned code;
    if (c < 0x80) {
      code = c;
    } else if (c < 0xB0) {  // А..Я, а..п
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
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool names_cp866(const std::string& set) {
  return set == "CP866" || set == "IBM866" || set == "866";
}

// The character set that the locale names, even when that locale is not installed.
std::string locale_character_set() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* set = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");
    if (set != nullptr && std::strcmp(set, "ANSI_X3.4-1968") != 0) return upper(set);
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return "";
    return upper(name.substr(dot + 1, name.find('@', dot) - dot - 1));
  }
  return "";
}

}  // namespace

std::string console_text(std::string_view cp866) {
  const std::string set = locale_character_set();
  if (names_cp866(set)) return std::string(cp866);
  const std::string utf8 = cp866_to_utf8(cp866);
  if (set.empty() || set == "UTF-8" || set == "UTF8") return utf8;
  iconv_t converter = iconv_open(set.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t result = iconv(converter, &in, &in_left, &to, &to_left);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1) || in_left != 0) return utf8;
  out.resize(out.size() - to_left);
  return out;
}

void write_console_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(1, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

namespace {

void on_interrupt(int) {
  // The terminal has echoed "^C" itself; a pipe or a signal from elsewhere has not.
  if (::isatty(0)) {
    static const char kLineEnd[] = "\r\n";
    (void)!::write(1, kLineEnd, 2);
  } else {
    static const char kEcho[] = "^C\r\n";
    (void)!::write(1, kEcho, 4);
  }
  _exit(255);
}

}  // namespace

void install_interrupt_handler() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace lab
