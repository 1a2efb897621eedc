// The system's reason for a failed file operation, in the user's language: the platform's
// folder facility (labgen/platform/) sorts its error codes into the kinds below and keeps the
// system's own English text for the rest.
#pragma once

#include <string>

namespace labgen {

enum class SystemError {
  kOther,
  kNotFound,      // no such file or folder (also a missing folder on the way)
  kAccessDenied,  // permission denied
  kDiskFull,      // no space left, quota exceeded
  kIsFolder,
  kNotFolder,  // a part of the path is a file
  kReadOnly,   // a read-only file system or write-protected medium
  kTooManyFiles,
  kNameTooLong,
  kExists,
  kInUse,   // the file is in use by another program (Windows)
  kDevice,  // an input/output error of the device
};

// `system_text` ("No such file or directory") in English; in another language the
// translation of `kind`, or `system_text` again for kOther.
std::string system_error_words(SystemError kind, std::string system_text);

}  // namespace labgen
