/*
 * Creates, writes and closes files through POSIX descriptors, a FileHandle being the descriptor
 * number itself. Writing and closing return 0 on success; a failed system call has its errno
 * translated by failure_of_errno() at once, before another call can change it.
 */
#include "common/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/failure.h"

namespace lab {

std::uint16_t failure_of_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    // The code that Windows' general failure gets too: 31 - 19 = 12.
    case EIO: return kErrorDeviceBase + 12;
    default: return kErrorAccessDenied;
  }
}

CreatedFile create_file_for_writing(const std::string& name) {
  // Opened without blocking, so that a named pipe with no reader under the name fails at once
  // instead of waiting for one; the writes then block as usual.
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  CreatedFile created;
  if (fd < 0) {
    created.failure = failure_of_errno(errno);
    return created;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat info {};
  // True for a character device such as a terminal or /dev/null; a failed fstat counts as no
  // device.
  created.device = ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
  created.handle = fd;
  return created;
}

FileHandle standard_handle(int descriptor) { return descriptor; }

std::uint16_t write_file(FileHandle file, const char* bytes, std::size_t count) {
  ssize_t written;
  do {
    written = ::write(static_cast<int>(file), bytes, count);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return failure_of_errno(errno);
  // A write cut short sets no errno: 100 of 512 bytes written is reported as a full disk.
  if (static_cast<std::size_t>(written) != count) return kErrorDiskFull;
  return 0;
}

std::uint16_t close_file(FileHandle file) {
  return ::close(static_cast<int>(file)) == 0 ? 0 : failure_of_errno(errno);
}

}  // namespace lab
