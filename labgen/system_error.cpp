/*
 * Picks the words for a failed file operation: the system's own English text when the program
 * speaks English or the kind is kOther, otherwise a translated phrase chosen by kind.
 */
#include "labgen/system_error.h"

#include "labgen/messages.h"

namespace labgen {

std::string system_error_words(SystemError kind, std::string system_text) {
  if (current_language() == Language::kEnglish) return system_text;
  // The switch has no default, so a compiler that checks enum switches can point at a kind added
  // without words here.
  switch (kind) {
    case SystemError::kOther: return system_text;
    case SystemError::kNotFound: return tr("no such file or folder");
    case SystemError::kAccessDenied: return tr("permission denied");
    case SystemError::kDiskFull: return tr("no space left on the disk");
    case SystemError::kIsFolder: return tr("it is a folder");
    case SystemError::kNotFolder: return tr("a part of the path is not a folder");
    case SystemError::kReadOnly: return tr("the disk is read-only");
    case SystemError::kTooManyFiles: return tr("too many open files");
    case SystemError::kNameTooLong: return tr("the name is too long");
    case SystemError::kExists: return tr("it exists already");
    case SystemError::kInUse: return tr("another program is using the file");
    case SystemError::kDevice: return tr("an input/output error of the device");
  }
  return system_text;
}

}  // namespace labgen
