#include "labgen/output_batch.h"

#include <algorithm>
#include <string_view>

#include "labgen/messages.h"

namespace labgen {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

// The hidden file that holds a folder's lock where the lock needs a file (Windows).
constexpr const char* kLockName = ".labgen.lock";

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

SplitPath split_path(std::string_view path) {
  std::size_t slash = path.size();
  while (slash > 0 && !lab::is_path_separator(path[slash - 1])) --slash;
  slash = slash == 0 ? std::string_view::npos : slash - 1;
  SplitPath split;
  if (slash == std::string_view::npos) {
    split = {".", std::string(path)};
  } else {
    split = {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)),
             std::string(path.substr(slash + 1))};
  }
  if (split.name.empty() || split.name == "." || split.name == "..") return {};
  return split;
}

OutputBatch::~OutputBatch() {
  remove_temporaries();
  for (Folder& folder : folders_) lab::close_batch_folder(folder.open);
}

std::string OutputBatch::shown(int folder, const std::string& name) const {
  const std::string& path = folders_[static_cast<std::size_t>(folder)].open.path;
  if (path == ".") return name;
  return !path.empty() && lab::is_path_separator(path.back()) ? path + name : path + "/" + name;
}

bool OutputBatch::is_temporary_name(std::string_view name) {
  constexpr std::string_view kStart = ".labgen-";
  constexpr std::string_view kEnd = ".tmp";
  if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
  const std::string_view middle =
      name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  const std::size_t dash = middle.find('-');
  return dash != std::string_view::npos && all_digits(middle.substr(0, dash)) &&
         all_digits(middle.substr(dash + 1));
}

int OutputBatch::add_folder(const std::string& path) {
  Folder folder;
  if (const std::string error = lab::open_batch_folder(path, folder.open); !error.empty()) {
    throw OutputError(tr("cannot use the folder '{1}': {2}", path, error));
  }
  for (const Folder& earlier : folders_) {
    if (earlier.open.device == folder.open.device && earlier.open.inode == folder.open.inode) {
      folder.first_entry = false;
    }
  }
  folders_.push_back(folder);  // closed by the destructor from here on
  if (folder.first_entry) lock_and_clean(folders_.back());
  return static_cast<int>(folders_.size() - 1);
}

// The lock is tied to this open folder; it goes when the batch closes it, or with the process.
// Temporary files are created only under the lock and removed before it goes, unless the run
// was killed: so with the lock held, each one in the folder is a killed run's.
void OutputBatch::lock_and_clean(Folder& folder) {
  switch (lab::lock_batch_folder(folder.open, kLockName)) {
    case lab::FolderLock::kBusy:
      throw FolderBusy(tr("another labgen run is writing into the folder '{1}'", folder.open.path));
    case lab::FolderLock::kUnsupported:
      return;  // no locks on this file system: nothing tells whose temporary files are whose
    case lab::FolderLock::kLocked:
      break;
  }
  for (const std::string& name : lab::regular_files_in(folder.open, is_temporary_name)) {
    lab::remove_entry(folder.open, name);
  }
}

void OutputBatch::check_replaceable(int folder, const std::string& name) const {
  if (lab::entry_is_folder(folders_[static_cast<std::size_t>(folder)].open, name)) {
    throw OutputError(tr("cannot replace '{1}': it is a folder", shown(folder, name)));
  }
}

OutputBatch::PendingFile& OutputBatch::create(int folder, const std::string& name) {
  auto file = std::make_unique<PendingFile>();
  file->batch_ = this;
  file->folder_ = folder;
  file->name_ = name;
  const lab::BatchFolder& open = folders_[static_cast<std::size_t>(folder)].open;
  while (true) {
    file->temp_name_ = ".labgen-" + std::to_string(lab::process_number()) + "-" +
                       std::to_string(counter_++) + ".tmp";
    bool exists = false;
    std::string error;
    file->file_ = lab::create_new_file(open, file->temp_name_, exists, error);
    if (file->file_ != lab::kNoFile) break;
    if (exists) continue;
    throw OutputError(tr("cannot create a file in '{1}': {2}", open.path, error));
  }
  files_.push_back(std::move(file));
  return *files_.back();
}

void OutputBatch::add(int folder, const std::string& name, std::string_view bytes) {
  PendingFile& file = create(folder, name);
  file.append(bytes);
  file.finish();
}

void OutputBatch::PendingFile::append(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= kFlushSize) flush();
}

void OutputBatch::PendingFile::flush() {
  if (const std::string error = lab::write_whole(file_, buffer_); !error.empty()) {
    throw OutputError(tr("cannot write '{1}': {2}", batch_->shown(folder_, name_), error));
  }
  buffer_.clear();
}

void OutputBatch::PendingFile::finish() {
  flush();
  const lab::FileHandle file = file_;
  file_ = lab::kNoFile;
  if (const std::string error = lab::close_written_file(file); !error.empty()) {
    throw OutputError(tr("cannot write '{1}': {2}", batch_->shown(folder_, name_), error));
  }
  batch_->finished_.push_back(this);
}

void OutputBatch::commit() {
  for (auto& file : files_) {
    if (file->file_ != lab::kNoFile) file->finish();
  }
  flush_finished_files();
  for (PendingFile* file : finished_) {
    const lab::BatchFolder& open = folders_[static_cast<std::size_t>(file->folder_)].open;
    if (const std::string error = lab::rename_replacing(open, file->temp_name_, file->name_);
        !error.empty()) {
      throw OutputError(tr("cannot write '{1}': {2}", shown(file->folder_, file->name_), error));
    }
    file->committed_ = true;
  }
  // The renames themselves reach the disk. Every file is in place by now, so a folder whose
  // entries cannot be flushed changes nothing that the batch could still undo.
  for (const Folder& folder : folders_) {
    if (folder.first_entry) lab::flush_folder_entries(folder.open);
  }
}

// Every file's data reach the disk before any rename, so that a crash of the machine cannot
// leave an empty or partial file under a name; and the renames then follow one another
// closely. Where one call flushes a whole file system (Linux), that is far cheaper for
// thousands of small files than a wait for each (docs/PERFORMANCE.md); elsewhere each file is
// flushed on its own.
void OutputBatch::flush_finished_files() const {
  if (lab::flushes_whole_file_system()) {
    std::vector<std::uint64_t> flushed;
    for (const Folder& folder : folders_) {
      if (std::find(flushed.begin(), flushed.end(), folder.open.device) != flushed.end()) {
        continue;
      }
      flushed.push_back(folder.open.device);
      if (const std::string error = lab::flush_file_system(folder.open); !error.empty()) {
        throw OutputError(tr("cannot write into the folder '{1}': {2}", folder.open.path, error));
      }
    }
    return;
  }
  for (const PendingFile* file : finished_) {
    const lab::BatchFolder& open = folders_[static_cast<std::size_t>(file->folder_)].open;
    if (const std::string error = lab::flush_file(open, file->temp_name_); !error.empty()) {
      throw OutputError(tr("cannot write '{1}': {2}", shown(file->folder_, file->name_), error));
    }
  }
}

void OutputBatch::remove_temporaries() noexcept {
  for (auto& file : files_) {
    if (file->committed_) continue;
    if (file->file_ != lab::kNoFile) lab::close_written_file(file->file_);
    file->file_ = lab::kNoFile;
    lab::remove_entry(folders_[static_cast<std::size_t>(file->folder_)].open, file->temp_name_);
  }
}

}  // namespace labgen
