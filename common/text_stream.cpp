/*
 * Strings, numbers and line ends all pass through write_char into one buffer, which flush_buffer
 * alone hands to the system. The first failure sits in a variable shared by every stream, so one
 * stream's failure silences the others until check_io clears it. Call close_stream before
 * destruction, or the buffered tail is lost.
 */
#include "common/text_stream.h"

#include "common/failure.h"

namespace lab {
namespace {

std::uint16_t g_pending_io_error = 0;

}  // namespace

std::uint16_t pending_io_error() { return g_pending_io_error; }

void set_io_error(std::uint16_t number) {
  if (g_pending_io_error == 0) g_pending_io_error = number;
}

void check_io(std::source_location where) {
  const std::uint16_t number = g_pending_io_error;
  if (number == 0) return;
  // Cleared before run_error, so a failure already reported does not mute later output.
  g_pending_io_error = 0;
  run_error(number, where);
}

TextStream::~TextStream() {
  if (file_ != kNoFile && owns_file_) close_file(file_);
}

void TextStream::create_for_writing(std::string_view name) {
  if (is_open()) close_stream();
  name_ = std::string(name.substr(0, kMaxName));
  // With a failure pending, the new name is kept but the stream stays closed.
  if (pending_io_error() != 0) return;
  const CreatedFile created = create_file_for_writing(name_);
  if (created.failure != 0) {
    set_io_error(created.failure);
    return;
  }
  device_ = created.device;
  file_ = created.handle;
  owns_file_ = true;
  fill_ = 0;
}

void TextStream::attach(int fd) {
  file_ = standard_handle(fd);
  owns_file_ = false;
  // Set whatever `fd` refers to, so redirected output is also flushed after each statement.
  device_ = true;
  fill_ = 0;
}

void TextStream::flush_buffer() {
  const std::size_t count = fill_;
  // Emptied before the write, so a failed block is dropped, not retried.
  fill_ = 0;
  if (count == 0 || pending_io_error() != 0) return;
  if (const std::uint16_t failure = write_file(file_, buffer_, count); failure != 0) {
    set_io_error(failure);
  }
}

void TextStream::write_string(std::string_view text) {
  for (const char c : text) write_char(c);
}

void TextStream::write_char(char c) {
  if (pending_io_error() != 0 || file_ == kNoFile) return;
  buffer_[fill_++] = c;
  if (fill_ == kBufferSize) flush_buffer();
}

void TextStream::write_int32(std::int32_t value) {
  char digits[12];
  int n = 0;
  // Negating as unsigned keeps -2147483648 defined: it gives 2147483648.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Runs at least once, so 0 prints "0"; digits collect lowest first.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) write_char('-');
  while (n > 0) write_char(digits[--n]);
}

void TextStream::write_line_end() {
  write_char('\r');
  write_char('\n');
}

void TextStream::end_write_statement() {
  if (device_) flush_buffer();
}

void TextStream::close_stream() {
  if (file_ == kNoFile) return;
  flush_buffer();
  if (owns_file_) {
    // If the flush already failed, its number is kept over this one.
    if (const std::uint16_t failure = close_file(file_); failure != 0) set_io_error(failure);
  }
  file_ = kNoFile;
  owns_file_ = false;
}

}  // namespace lab
