#include "common/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  g_pending_io_error = 0;
  run_error(number, where);
}

std::uint16_t failure_of_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrorDiskFull;
    case EIO:
      return kErrorDeviceBase + 12;
    default:
      return kErrorAccessDenied;
  }
}

TextStream::~TextStream() {
  if (fd_ >= 0 && owns_fd_) ::close(fd_);
}

void TextStream::create_for_writing(std::string_view name) {
  if (is_open()) close_stream();
  name_ = std::string(name.substr(0, kMaxName));
  if (pending_io_error() != 0) return;
  // Opened without blocking, so that a named pipe with no reader under the name fails at once
  // instead of waiting for one; the writes then block as usual.
  int fd;
  do {
    fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    set_io_error(failure_of_errno(errno));
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat info {};
  device_ = ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
  fd_ = fd;
  owns_fd_ = true;
  fill_ = 0;
}

void TextStream::attach(int fd) {
  fd_ = fd;
  owns_fd_ = false;
  device_ = true;
  fill_ = 0;
}

void TextStream::flush_buffer() {
  const std::size_t count = fill_;
  fill_ = 0;
  if (count == 0 || pending_io_error() != 0) return;
  ssize_t written;
  do {
    written = ::write(fd_, buffer_, count);
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    set_io_error(failure_of_errno(errno));
  } else if (static_cast<std::size_t>(written) != count) {
    set_io_error(kErrorDiskFull);
  }
}

void TextStream::write_string(std::string_view text) {
  for (const char c : text) write_char(c);
}

void TextStream::write_char(char c) {
  if (pending_io_error() != 0 || fd_ < 0) return;
  buffer_[fill_++] = c;
  if (fill_ == kBufferSize) flush_buffer();
}

void TextStream::write_int32(std::int32_t value) {
  char digits[12];
  int n = 0;
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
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
  if (fd_ < 0) return;
  flush_buffer();
  if (owns_fd_ && ::close(fd_) != 0) set_io_error(failure_of_errno(errno));
  fd_ = -1;
  owns_fd_ = false;
}

}  // namespace lab
