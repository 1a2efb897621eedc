#include "labgen/folders.h"

#include <string_view>

#include "labgen/platform/folders.h"
#include "labgen/output_batch.h"

namespace labgen {

FolderMaker::~FolderMaker() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) lab::remove_empty_folder(*it);
}

void FolderMaker::make(const std::string& path) {
  // Each folder of the path after its root, in turn: "a/b/c" makes "a", "a/b", "a/b/c".
  std::size_t start = lab::path_root_length(path);
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !lab::is_path_separator(path[end])) ++end;
    const std::string_view part(path.data() + start, end - start);
    start = end + 1;
    if (part.empty() || part == "." || part == "..") continue;
    const std::string so_far = path.substr(0, end);
    switch (lab::path_kind(so_far)) {
      case lab::PathKind::kFolder:
        continue;
      case lab::PathKind::kOther:
        throw OutputError("cannot make the folder '" + path + "': '" + so_far + "' is a file");
      case lab::PathKind::kMissing:
        break;
    }
    if (const std::string error = lab::make_folder(so_far); !error.empty()) {
      // Made by someone else in the meantime is as good as made.
      if (lab::path_kind(so_far) == lab::PathKind::kFolder) continue;
      throw OutputError("cannot make the folder '" + so_far + "': " + error);
    }
    made_.push_back(so_far);
  }
}

}  // namespace labgen
