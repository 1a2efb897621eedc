/*
 * Scans a path backwards for its last separator and cuts there, purely on the text, returning both
 * parts empty when no usable file name remains.
 */
#include "labgen/split_path.h"

#include "labgen/platform/folders.h"

namespace labgen {

SplitPath split_path(std::string_view path) {
  std::size_t slash = path.size();
  while (slash > 0 && !lab::is_path_separator(path[slash - 1])) --slash;
  // The scan stops one past the separator, so "a/b.csv" gives 2, then 1; 0 means none was found.
  slash = slash == 0 ? std::string_view::npos : slash - 1;
  SplitPath split;
  if (slash == std::string_view::npos) {
    split = {".", std::string(path)};
  } else {
    // A separator at index 0 would leave an empty folder, so the root is spelled out.
    split = {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)),
             std::string(path.substr(slash + 1))};
  }
  if (split.name.empty() || split.name == "." || split.name == "..") return {};
  return split;
}

}  // namespace labgen
