/*
 * Moves bytes through the standard descriptors with plain read and write, and converts text to and
 * from the character set of the user's locale. locale_character_set works that set out afresh on
 * each call; console_text, write_console_line and current_folder_text use it to choose between
 * passing bytes through and running iconv. When iconv does not know the set, they fall back to the
 * unconverted text.
 */
#include "common/platform/console.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace lab {

std::size_t read_console_input(int source, unsigned char* buffer, std::size_t size) {
  ssize_t got;
  // A signal that arrives before any byte is read fails the call with EINTR; without the retry it
  // would look like the end of input.
  do {
    got = ::read(source, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got <= 0 ? 0 : static_cast<std::size_t>(got);
}

void write_console_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(1, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A result of 0 ends the loop as an error does, since retrying without progress could spin
    // forever.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool is_console(int) { return false; }

bool write_console_text(int, std::string_view) { return false; }

void write_standard_text(int descriptor, std::string_view utf8) {
  while (!utf8.empty()) {
    const ssize_t written = ::write(descriptor, utf8.data(), utf8.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    utf8.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string help_reference(std::string_view program) { return "man " + std::string(program); }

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
    // ANSI_X3.4-1968 is glibc's name for plain ASCII, the set of the C locale. It counts as no
    // answer, and the variables below are asked instead.
    if (set != nullptr && std::strcmp(set, "ANSI_X3.4-1968") != 0) return upper(set);
  }
  // The first variable that is set and not empty decides, even when it names no set: LC_ALL=C
  // beside LANG=ru_RU.KOI8-R gives "", which the callers take as UTF-8.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return "";
    // "ru_RU.KOI8-R@x" gives "KOI8-R". Without an '@' the count is huge and substr cuts it at the
    // end of the name.
    return upper(name.substr(dot + 1, name.find('@', dot) - dot - 1));
  }
  return "";
}

bool is_utf8(const std::string& set) { return set.empty() || set == "UTF-8" || set == "UTF8"; }

// `text` converted by iconv from character set `from` to `to`; a character that `to` lacks, or
// a byte that is no character of `from`, becomes '?'. Empty when iconv knows neither set.
std::optional<std::string> convert(std::string_view text, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char chunk[256];
  while (in_left > 0) {
    char* to_next = chunk;
    std::size_t to_left = sizeof chunk;
    const std::size_t result = iconv(converter, &in, &in_left, &to_next, &to_left);
    out.append(chunk, static_cast<std::size_t>(to_next - chunk));
    // E2BIG only means that chunk is full: its bytes are already in out, and iconv has moved in
    // past what it consumed, so the loop resumes there.
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character that cannot be converted, or a broken one: '?' in its place, then the next.
    out += '?';
    // From UTF-8 the continuation bytes go with their lead byte, so one lost character leaves one
    // '?' rather than one per byte.
    std::size_t skip = 1;
    if (std::strcmp(from, "UTF-8") == 0) {
      while (skip < in_left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
    }
    in += skip;
    in_left -= skip;
  }
  iconv_close(converter);
  return out;
}

}  // namespace

bool standard_stream_is_console(int descriptor) { return ::isatty(descriptor) == 1; }

void write_console_line(std::string_view utf8) {
  const std::string set = locale_character_set();
  std::string line(utf8);
  if (!is_utf8(set)) line = convert(utf8, set.c_str(), "UTF-8").value_or(line);
  line += '\n';
  std::string_view bytes = line;
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string current_folder_text() {
  std::string path(256, '\0');
  // The buffer doubles while getcwd reports ERANGE; the last size tried is 2 MiB.
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE || path.size() > (1u << 20)) return "";
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  const std::string set = locale_character_set();
  if (is_utf8(set)) return path;
  return convert(path, "UTF-8", set.c_str()).value_or(path);
}

std::string console_text(std::string_view cp866) {
  const std::string set = locale_character_set();
  if (names_cp866(set)) return std::string(cp866);
  const std::string utf8 = cp866_to_utf8(cp866);
  if (set.empty() || set == "UTF-8" || set == "UTF8") return utf8;
  iconv_t converter = iconv_open(set.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
  // A single iconv call must take the whole text, hence the generous four bytes per input byte.
  // Any failure, a full buffer included, returns the UTF-8 text whole, where convert would put '?'
  // for the characters it cannot place.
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

}  // namespace lab
