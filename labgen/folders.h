// Making the folders that a batch writes into, as `mkdir -p` makes them, and taking back the
// ones it made when the batch fails.
#pragma once

#include <string>
#include <vector>

namespace labgen {

class FolderMaker {
 public:
  FolderMaker() = default;
  FolderMaker(const FolderMaker&) = delete;
  FolderMaker& operator=(const FolderMaker&) = delete;
  // Removes the folders that it made, newest first, unless keep() was called; a folder that is
  // no longer empty stays.
  ~FolderMaker();

  // Makes `path` and every missing folder on the way to it. Throws OutputError when a part of
  // the path exists and is not a folder ("cannot make the folder 'a/b/c': 'a/b' is a file") or
  // a folder cannot be made.
  void make(const std::string& path);

  // The batch is committed: the folders stay.
  void keep() { made_.clear(); }

 private:
  std::vector<std::string> made_;
};

}  // namespace labgen
