#include "labgen/key_place.h"

#include <filesystem>
#include <system_error>

#include "labgen/messages.h"
#include "labgen/roster.h"

namespace labgen {
namespace {

namespace fs = std::filesystem;

// One folder name as a file system that folds case and composes characters sees it (Windows,
// macOS): "Группа 1" and "группа 1" are one folder there, so a key in either is refused.
std::string identity_of(const fs::path& name) {
  const std::u8string text = name.u8string();
  return folder_identity(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

// The path read as UTF-8 on every system, made absolute and resolved as far as it exists.
fs::path resolved(const std::string& text) {
  const fs::path path(std::u8string(text.begin(), text.end()));
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  fs::path real = fs::weakly_canonical(absolute, error);
  if (error) real = absolute.lexically_normal();
  // "class/" and "class" are one folder.
  if (!real.has_filename() && real.has_relative_path()) real = real.parent_path();
  return real;
}

}  // namespace

bool key_folder_among_files(const std::string& key_folder, const std::string& output_folder) {
  const fs::path key = resolved(key_folder);
  const fs::path output = resolved(output_folder);
  auto k = key.begin();
  for (auto o = output.begin(); o != output.end(); ++o, ++k) {
    if (k == key.end() || (*k != *o && identity_of(*k) != identity_of(*o))) return false;
  }
  return true;
}

std::string key_among_files_message(const std::string& key_name, const std::string& output_folder) {
  const std::string outside =
      key_folder_among_files(".", output_folder) ? "../" + key_name : key_name;
  return tr(
      "the key would be handed out with the students' files: write it outside '{1}', "
      "e.g. --key {2} (--key-with-files puts it there on purpose)",
      output_folder, outside);
}

}  // namespace labgen
