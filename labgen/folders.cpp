/*
 * Makes the folders that a run writes into and refuses layouts in which two outputs would fall
 * into one place. FolderMaker records each folder it makes and tries to remove them when it is
 * destroyed, so its lifetime decides when that happens. The output folder has to be in the batch
 * first, as its number is what add_student_folders builds on; that function then gives each
 * student a separate folder or throws. The key's name is checked apart from this, from the request
 * and the roster alone, without making any folder.
 */
#include "labgen/folders.h"

#include <map>
#include <string_view>
#include <utility>

#include "labgen/answer_key.h"
#include "labgen/messages.h"
#include "labgen/platform/folders.h"

namespace labgen {

FolderMaker::~FolderMaker() {
  // Newest first: "a" was recorded before "a/b", and a folder cannot be removed while it still
  // holds another.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    lab::remove_folder_unless_locked(*it, OutputBatch::kLockName);
  }
}

void FolderMaker::make(const std::string& path) {
  // A folder on the way that a failed run removes just as this one makes the next is made
  // again.
  for (int attempt = 0;; ++attempt) {
    bool again = false;
    // Each folder of the path after its root, in turn: "a/b/c" makes "a", "a/b", "a/b/c".
    std::size_t start = lab::path_root_length(path);
    while (start < path.size()) {
      std::size_t end = start;
      while (end < path.size() && !lab::is_path_separator(path[end])) ++end;
      const std::string_view part(path.data() + start, end - start);
      const std::size_t part_start = start;
      start = end + 1;
      // Nothing is made for a doubled separator or a dot part, but it stays in the longer
      // prefixes, so "a/../b" makes "a" and then "a/../b".
      if (part.empty() || part == "." || part == "..") continue;
      const std::string so_far = path.substr(0, end);
      switch (lab::path_kind(so_far)) {
        case lab::PathKind::kFolder: continue;
        case lab::PathKind::kOther:
          throw OutputError(tr("cannot make the folder '{1}': '{2}' is a file", path, so_far));
        case lab::PathKind::kMissing: break;
      }
      if (const std::string error = lab::make_folder(so_far); !error.empty()) {
        // Made by someone else in the meantime is as good as made.
        if (lab::path_kind(so_far) == lab::PathKind::kFolder) continue;
        // The path up to the separator before this part: for "a/b/c" failing at "a/b" it is "a".
        // It is empty for the first part of a relative path, where there is nothing to make again.
        const std::string above = path.substr(0, part_start > 0 ? part_start - 1 : 0);
        // Starting over helps only if the parent has vanished; other errors are reported at once.
        // Three restarts are allowed, so a parent that keeps vanishing ends in an error and not in
        // an endless loop.
        if (attempt < 3 && !above.empty() && lab::path_kind(above) == lab::PathKind::kMissing) {
          again = true;  // the folder above went in the meantime
          break;
        }
        throw OutputError(tr("cannot make the folder '{1}': {2}", so_far, error));
      }
      // Reached only when this call made the folder itself; folders found in place or made by
      // another process are not recorded, so the destructor leaves them alone.
      made_.push_back(so_far);
    }
    if (!again) return;
  }
}

int add_made_folder(FolderMaker& maker, OutputBatch& batch, const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    maker.make(path);
    try {
      return batch.add_folder(path);
    } catch (const FolderGone&) {
      // The folder can vanish between making it and adding it to the batch, so both steps are
      // repeated together; the fourth failure goes to the caller.
      if (attempt == 3) throw;
    }
  }
}

std::vector<int> add_student_folders(OutputBatch& batch, FolderMaker& maker, int output,
                                     const std::vector<RosterEntry>& students) {
  std::vector<int> folders;
  folders.reserve(students.size());
  std::map<int, std::size_t> students_of_folders;  // batch folder -> index in `students`

  for (std::size_t i = 0; i < students.size(); ++i) {
    const RosterEntry& student = students[i];
    lab::SubfolderOpen how{};
    const int folder = batch.add_subfolder(output, student.folder, how);
    const std::string path = batch.folder_path(output) +
                             (batch.folder_path(output).ends_with('/') ? "" : "/") + student.folder;
    if (folder < 0 && how == lab::SubfolderOpen::kLink) {
      // A link that leads to another student's folder makes the two one folder.
      std::uint64_t device = 0;
      std::uint64_t inode = 0;
      if (lab::entry_identity(batch.holder(output), student.folder, device, inode)) {
        // The whole roster is searched, not just the rows already handled, because the link may
        // lead to the folder of a later student.
        for (std::size_t k = 0; k < students.size(); ++k) {
          std::uint64_t other_device = 0;
          std::uint64_t other_inode = 0;
          if (k != i &&
              lab::entry_identity(batch.holder(output), students[k].folder, other_device,
                                  other_inode) &&
              other_device == device && other_inode == inode) {
            // The lower index goes first whichever of the two is the link: with i = 4 and k = 1
            // the message begins with the student at index 1.
            const RosterEntry& first = students[std::min(i, k)];
            const RosterEntry& second = students[std::max(i, k)];
            throw FolderRefused(
                tr("rows {1} and {2}: '{3}' and '{4}' would be one folder: '{5}' "
                   "is a link to '{6}'",
                   first.row, second.row, first.student, second.student, path, students[k].folder));
          }
        }
      }
      throw FolderRefused(tr("row {1}: '{2}' is a link, not a folder of its own inside '{3}'",
                             student.row, path, batch.folder_path(output)));
    }
    if (folder < 0) {
      throw FolderRefused(tr("row {1}: '{2}' is a file, not a folder", student.row, path));
    }
    // Noted before the remaining checks, so that a folder made just now is still cleaned up if one
    // of them throws.
    if (how == lab::SubfolderOpen::kMade) maker.note_made(path);
    if (folder == output) {
      throw FolderRefused(tr("row {1}: '{2}' is the folder '{3}' itself", student.row, path,
                             batch.folder_path(output)));
    }
    // This relies on the batch giving one folder the same number each time. On a disk that ignores
    // case, "Anna" and "anna" get one number, and the second insertion fails and finds the earlier
    // student.
    const auto [where, fresh] = students_of_folders.emplace(folder, i);
    if (!fresh) {
      const RosterEntry& first = students[where->second];
      throw FolderRefused(tr("rows {1} and {2}: '{3}' and '{4}' are one folder on this disk, '{5}'",
                             first.row, student.row, first.student, student.student, path));
    }
    // One number is added per student, so the result has the same indexes as the roster entries.
    folders.push_back(folder);
  }
  return folders;
}

std::string key_name_clash(const GenerateRequest& request,
                           const std::vector<RosterEntry>& students) {
  if (!request.roster || !request.key_path) return "";
  const SplitPath key_path = split_path(*request.key_path);
  if (key_path.name.empty()) return "";
  std::vector<std::string> key_names = {key_path.name};
  if (request.key_format == KeyFormat::kCsv) {
    // A key in CSV comes with a second file, whose name must not meet a student's folder either.
    key_names.push_back(conventions_file_name(key_path.name));
  }
  const std::string& output_folder = request.output_folder;
  const std::string& key_folder = key_path.folder;
  // The same folder by its identity when both exist, else by the path's text.
  const auto normal = [](std::string text) {
    while (text.starts_with("./") || text.starts_with(".\\")) text.erase(0, 2);
    while (text.size() > 1 && lab::is_path_separator(text.back())) text.pop_back();
    // "./out/" becomes "out", while "/" keeps its only character.
    return text;
  };
  bool same = normal(output_folder) == normal(key_folder);
  lab::BatchFolder output;
  lab::BatchFolder key;
  if (lab::open_batch_folder(output_folder, output).empty() &&
      lab::open_batch_folder(key_folder, key).empty()) {
    // Identity overrides the comparison of texts in both directions, so two spellings of one
    // folder count as the same. Both numbers are needed, as an inode is unique only within its
    // device.
    same = output.device == key.device && output.inode == key.inode;
  }
  // Both are closed on every path, before the early return below.
  lab::close_batch_folder(output);
  lab::close_batch_folder(key);
  if (!same) return "";
  for (const std::string& name : key_names) {
    if (const RosterEntry* student = student_named_as(students, name)) {
      return tr(
          "row {1}: the student '{2}' would have a folder of the name of the key's file "
          "'{3}' in '{4}'; write the key under another name or elsewhere",
          student->row, student->student, name, output_folder);
    }
  }
  return "";
}

}  // namespace labgen
