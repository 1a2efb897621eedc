// The file facility: creating or emptying a file by a relative name, single writes of a
// buffer, closing; each refusal comes back as the failure number of a run-time report.
//
// A handle is the host's own: a descriptor on POSIX, a HANDLE on Windows, held as an integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lab {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

struct CreatedFile {
  FileHandle handle = kNoFile;  // kNoFile when the system refused
  bool device = false;          // a character device (a terminal, the console, /dev/full)
  std::uint16_t failure = 0;    // the failure number of the refusal, 0 on success
};

// Creates the file `name`, or empties it, for writing, with ordinary attributes (mode 0666
// less the umask on POSIX).
CreatedFile create_file_for_writing(const std::string& name);

// The handle of an open standard descriptor: 1 is standard output.
FileHandle standard_handle(int descriptor);

// One system write of `count` bytes. Returns 0, the failure number of the system's error, or
// 101 when the system wrote fewer bytes than asked (the disk is full).
std::uint16_t write_file(FileHandle file, const char* bytes, std::size_t count);

// Closes the file; returns 0 or the failure number of the system's error.
std::uint16_t close_file(FileHandle file);

// The failure number of a POSIX error of creating, writing or closing a file (POSIX only):
// EACCES, EPERM, EROFS, EISDIR -> 5; EMFILE, ENFILE -> 4; ENOENT, ENOTDIR, ENAMETOOLONG -> 3;
// ENOSPC, EDQUOT, EFBIG -> 101; EIO -> 162 (a device's general failure); others -> 5.
std::uint16_t failure_of_errno(int error);

// The failure number of a Windows error (Windows only): access denied, sharing and lock
// violations -> 5; file or path not found, a bad name or one too long -> 3; too many open
// files -> 4; disk full -> 101; the device errors from write protection (19) to general
// failure (31) -> 150 + 0..12; others -> 5.
std::uint16_t failure_of_system_error(unsigned long error);

}  // namespace lab
