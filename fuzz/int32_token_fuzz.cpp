// Fuzz target: the integer token parser and the console reader against a model of the syntax.
//
// The input is used twice: as one token for parse_int32_token, and as the bytes of standard
// input for ConsoleInput, which reads a number, skips the rest of its line and reads another,
// as a run reads its variant. The model works on the raw bytes with exact integer arithmetic.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/console.h"
#include "common/failure.h"
#include "common/text_stream.h"

namespace {

int digit_value(unsigned char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of a token, or nothing when it is not an integer: an optional sign, then decimal
// digits or "$" and hexadecimal digits, at least one, and nothing else. A decimal value lies in
// -2^31..2^31-1; hexadecimal digits must fit 32 bits (leading zeros do not count), the pattern
// is read as a signed value, and "-" negates it modulo 2^32.
std::optional<std::int32_t> model_token(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  const bool hex = i < token.size() && token[i] == '$';
  if (hex) ++i;
  if (i == token.size()) return std::nullopt;
  unsigned __int128 magnitude = 0;
  int significant_digits = 0;
  for (; i < token.size(); ++i) {
    const int digit = digit_value(static_cast<unsigned char>(token[i]), hex);
    if (digit < 0) return std::nullopt;
    if (magnitude != 0 || digit != 0) ++significant_digits;
    if (significant_digits > (hex ? 8 : 10)) return std::nullopt;  // 2^32 has 9 and 10 digits
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(digit);
  }
  if (hex) {
    constexpr std::int64_t kTwoTo32 = std::int64_t{1} << 32;
    std::int64_t pattern = static_cast<std::int64_t>(magnitude);  // 0 <= pattern < 2^32
    if (negative) pattern = (kTwoTo32 - pattern) % kTwoTo32;
    return static_cast<std::int32_t>(pattern >= kTwoTo32 / 2 ? pattern - kTwoTo32 : pattern);
  }
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < -(std::int64_t{1} << 31) || value >= (std::int64_t{1} << 31)) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

struct ModelRead {
  std::optional<std::int32_t> value;
  std::size_t next;  // the first byte not read
};

// read_int32 on the raw bytes from `pos`: bytes of code 32 or below are skipped (line ends
// included), the token is at most 32 bytes above code 32, and the end of input before a token
// is a failure.
ModelRead model_read(std::string_view in, std::size_t pos) {
  while (pos < in.size() && static_cast<unsigned char>(in[pos]) <= 32) ++pos;
  const std::size_t start = pos;
  while (pos < in.size() && pos - start < 32 && static_cast<unsigned char>(in[pos]) > 32) ++pos;
  if (pos == start) return {std::nullopt, pos};
  return {model_token(in.substr(start, pos - start)), pos};
}

// skip_line on the raw bytes: up to and including the first CR (and an LF right after it) or
// the first bare LF, which the reader takes as CR LF.
std::size_t model_skip_line(std::string_view in, std::size_t pos) {
  while (pos < in.size()) {
    const char c = in[pos++];
    if (c == '\n') return pos;
    if (c == '\r') return pos < in.size() && in[pos] == '\n' ? pos + 1 : pos;
  }
  return pos;
}

// The pending failure, taken and cleared.
int take_failure() {
  try {
    lab::check_io();
  } catch (const lab::RunFailure& failure) {
    return failure.number;
  }
  return 0;
}

[[noreturn]] void mismatch(const char* what, std::string_view in, long got, long expected) {
  std::fprintf(stderr, "%s: got %ld, expected %ld, for %zu bytes:", what, got, expected, in.size());
  for (const char c : in.substr(0, 80))
    std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

void expect_read(const char* what, std::string_view in, std::int32_t got,
                 const std::optional<std::int32_t>& expected) {
  const int failure = take_failure();
  if (expected) {
    if (failure != 0) mismatch(what, in, failure, 0);
    if (got != *expected) mismatch(what, in, got, *expected);
  } else {
    if (failure != lab::kErrorInvalidNumber) mismatch(what, in, failure, lab::kErrorInvalidNumber);
    if (got != 0) mismatch(what, in, got, 0);
  }
}

int g_input_fd = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_input_fd = memfd_create("console_input", 0);
  if (g_input_fd < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  std::int32_t parsed = 0;
  const bool ok = lab::parse_int32_token(in, parsed);
  const std::optional<std::int32_t> expected = model_token(in);
  if (ok != expected.has_value())
    mismatch("parse_int32_token accepted", in, ok, expected.has_value());
  if (ok && parsed != *expected) mismatch("parse_int32_token value", in, parsed, *expected);

  if (ftruncate(g_input_fd, 0) != 0 ||
      pwrite(g_input_fd, data, size, 0) != static_cast<ssize_t>(size) ||
      lseek(g_input_fd, 0, SEEK_SET) != 0) {
    std::abort();
  }
  lab::ConsoleInput input(g_input_fd);
  const ModelRead first = model_read(in, 0);
  expect_read("first read_int32", in, input.read_int32(), first.value);
  if (!first.value) return 0;
  input.skip_line();
  const ModelRead second = model_read(in, model_skip_line(in, first.next));
  expect_read("read_int32 after skip_line", in, input.read_int32(), second.value);
  return 0;
}
