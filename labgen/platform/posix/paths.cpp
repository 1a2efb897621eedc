// The separators of a path on POSIX systems (and in the page, whose paths are a zip's names).
#include "labgen/platform/folders.h"

namespace lab {

bool is_path_separator(char c) { return c == '/'; }

}  // namespace lab
