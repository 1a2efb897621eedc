// Where a path puts its file: the folder and the last name, as labgen takes the path of a key.
#pragma once

#include <string>
#include <string_view>

namespace labgen {

// The folder and the file name of a path: "a/b.csv" -> {"a", "b.csv"}, "b.csv" -> {".",
// "b.csv"}, "/k.json" -> {"/", "k.json"}. A path that ends in '/' or names "." or ".." has no
// file name: {"", ""}.
struct SplitPath {
  std::string folder;
  std::string name;
};
SplitPath split_path(std::string_view path);

}  // namespace labgen
