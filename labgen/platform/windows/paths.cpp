// The separators of a path on Windows, which takes both slashes.
#include "labgen/platform/folders.h"

namespace lab {

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace lab
