#include "labgen/folders.h"

#include <filesystem>
#include <system_error>

#include "labgen/output_batch.h"

namespace labgen {

namespace fs = std::filesystem;

FolderMaker::~FolderMaker() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    std::error_code ignored;
    fs::remove(fs::path(*it), ignored);  // only an empty folder is removed
  }
}

void FolderMaker::make(const std::string& path) {
  fs::path so_far;
  for (const fs::path& part : fs::path(path)) {
    so_far /= part;
    if (part.empty() || part == "." || part == ".." || part == so_far.root_path()) continue;
    std::error_code error;
    const fs::file_status status = fs::status(so_far, error);
    if (fs::is_directory(status)) continue;
    if (fs::exists(status)) {
      throw OutputError("cannot make the folder '" + path + "': '" + so_far.string() +
                        "' is a file");
    }
    if (fs::create_directory(so_far, error)) {
      made_.push_back(so_far.string());
    } else if (error) {
      // Made by someone else in the meantime is as good as made.
      if (std::error_code again; fs::is_directory(fs::status(so_far, again))) continue;
      throw OutputError("cannot make the folder '" + so_far.string() + "': " + error.message());
    }
  }
}

}  // namespace labgen
