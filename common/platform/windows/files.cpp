/*
 * Creates, writes and closes files through Win32 handles carried as FileHandle values. Writing and
 * closing return 0 on success; after a failed call GetLastError() is read at once, since a later
 * call may overwrite it, and failure_of_system_error() translates it.
 */
#include "common/platform/files.h"

#include "common/failure.h"
#include "common/platform/windows/windows_support.h"

namespace lab {

std::uint16_t failure_of_system_error(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return kErrorPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return kErrorTooManyOpenFiles;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return kErrorDiskFull;
    default: break;
  }
  // Write protection (19) to general failure (31) are the device's error codes 0 to 12.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
    // A checksum error, ERROR_CRC (23), becomes kErrorDeviceBase + 4.
    return static_cast<std::uint16_t>(kErrorDeviceBase + (error - ERROR_WRITE_PROTECT));
  }
  return kErrorAccessDenied;  // access denied, sharing and lock violations, and the rest
}

CreatedFile create_file_for_writing(const std::string& name) {
  // Others may read the file while it is written, as they may on POSIX.
  const HANDLE file =
      CreateFileW(system_path(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CreatedFile created;
  if (file == INVALID_HANDLE_VALUE) {
    created.failure = failure_of_system_error(GetLastError());
    return created;
  }
  // Character devices include consoles and NUL; disk files and pipes have types of their own.
  created.device = GetFileType(file) == FILE_TYPE_CHAR;
  created.handle = reinterpret_cast<FileHandle>(file);
  return created;
}

FileHandle standard_handle(int descriptor) {
  // standard_stream() has already turned a null handle, given when the process has no such stream,
  // into INVALID_HANDLE_VALUE.
  return reinterpret_cast<FileHandle>(standard_stream(descriptor));
}

std::uint16_t write_file(FileHandle file, const char* bytes, std::size_t count) {
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes, static_cast<DWORD>(count), &written,
                 nullptr)) {
    return failure_of_system_error(GetLastError());
  }
  // WriteFile can succeed with fewer bytes than asked; that leaves no error to translate, so it is
  // reported as a full disk.
  return written == count ? 0 : kErrorDiskFull;
}

std::uint16_t close_file(FileHandle file) {
  return CloseHandle(reinterpret_cast<HANDLE>(file)) ? 0 : failure_of_system_error(GetLastError());
}

}  // namespace lab
