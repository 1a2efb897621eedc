#include "labgen/output_batch.h"

#include <algorithm>
#include <string_view>
#include <thread>

#include "labgen/messages.h"

namespace labgen {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

// A file to remove: its folder's handle and its name there.
struct Removal {
  const lab::BatchFolder* folder;
  std::string name;
};

// Removes the files, many of them on several threads at once. A removal may wait for the
// disk (a file system that discards the blocks it frees, a journal busy with writeback), one
// after another when alone; on threads the waits overlap (docs/PERFORMANCE.md).
void remove_all(const std::vector<Removal>& removals) noexcept {
  constexpr std::size_t kPerThread = 1024;  // fewer than this are removed on this thread
  constexpr std::size_t kMostThreads = 8;
  const std::size_t threads = std::min(kMostThreads, removals.size() / kPerThread);
  const auto remove_every = [&](std::size_t first, std::size_t step) {
    for (std::size_t i = first; i < removals.size(); i += step) {
      lab::remove_entry(*removals[i].folder, removals[i].name);
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(remove_every, t, threads);
  } catch (...) {  // no thread to be had: the rest on this one
  }
  remove_every(0, helpers.size() + 1);
  for (std::thread& helper : helpers) helper.join();
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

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

const std::string& OutputBatch::folder_path(int folder) const {
  return folders_[static_cast<std::size_t>(folder)].open.path;
}

bool OutputBatch::same_folder(int folder, std::uint64_t device, std::uint64_t inode) const {
  const lab::BatchFolder& open = folders_[static_cast<std::size_t>(folder)].open;
  return open.device == device && open.inode == inode;
}

const lab::BatchFolder& OutputBatch::holder(int folder) const {
  const Folder& entry = folders_[static_cast<std::size_t>(folder)];
  return entry.parent < 0 ? entry.open : folders_[static_cast<std::size_t>(entry.parent)].open;
}

std::string OutputBatch::inside(int folder, const std::string& name) const {
  return folders_[static_cast<std::size_t>(folder)].prefix + name;
}

int OutputBatch::known_folder(std::uint64_t device, std::uint64_t inode) const {
  const auto found = first_of_identity_.find({device, inode});
  return found == first_of_identity_.end() ? -1 : found->second;
}

int OutputBatch::add_folder(const std::string& path) {
  Folder folder;
  if (const std::string error = lab::open_batch_folder(path, folder.open); !error.empty()) {
    throw OutputError(tr("cannot use the folder '{1}': {2}", path, error));
  }
  folder.first_entry = known_folder(folder.open.device, folder.open.inode) < 0;
  folders_.push_back(folder);  // closed by the destructor from here on
  first_of_identity_.emplace(std::pair(folder.open.device, folder.open.inode),
                             static_cast<int>(folders_.size() - 1));
  if (folder.first_entry) {
    lock_and_clean(folders_.back());
  }
  return static_cast<int>(folders_.size() - 1);
}

int OutputBatch::add_subfolder(int parent, const std::string& name, lab::SubfolderOpen& how) {
  Folder& class_folder = folders_[static_cast<std::size_t>(parent)];
  if (!class_folder.marked) {
    lab::mark_class_folder(class_folder.open, kClassMarkName);
    class_folder.marked = true;
  }
  Folder folder;
  folder.parent = parent;
  folder.prefix = name + lab::path_separator();
  std::string error;
  how = lab::open_subfolder(folders_[static_cast<std::size_t>(parent)].open, name, true,
                            folder.open, error);
  switch (how) {
    case lab::SubfolderOpen::kOpened:
    case lab::SubfolderOpen::kMade: break;
    case lab::SubfolderOpen::kLink:
    case lab::SubfolderOpen::kNotFolder: return -1;
    case lab::SubfolderOpen::kFailed:
      throw OutputError(tr("cannot make the folder '{1}': {2}", folder.open.path, error));
  }
  if (const int earlier = known_folder(folder.open.device, folder.open.inode); earlier >= 0) {
    lab::close_batch_folder(folder.open);
    return earlier;
  }
  // Locked for a moment: no run writes into it now, and none that starts later gets past the
  // class mark (check_outer_folder).
  const lab::FolderLock lock = lab::lock_batch_folder(folder.open, kLockName);
  if (lock == lab::FolderLock::kLocked) {
    for (const std::string& temporary : lab::regular_files_in(folder.open, is_temporary_name)) {
      lab::remove_entry(folder.open, temporary);
    }
  }
  lab::close_batch_folder(folder.open);
  if (lock == lab::FolderLock::kBusy) {
    throw FolderBusy(tr("another labgen run is writing into the folder '{1}'", folder.open.path));
  }
  folders_.push_back(std::move(folder));
  first_of_identity_.emplace(std::pair(folders_.back().open.device, folders_.back().open.inode),
                             static_cast<int>(folders_.size() - 1));
  return static_cast<int>(folders_.size() - 1);
}

// A run that writes into a student's folder of a class that another run is writing would
// otherwise go unseen: the folder around this one is checked for a class mark (add_subfolder
// puts it on a class before it locks a student's folder for a moment), before anything in this
// one is touched. The folder around one of this batch's own is this batch's.
void OutputBatch::check_outer_folder(const Folder& folder) const {
  lab::BatchFolder outer;
  if (!lab::open_parent_folder(folder.open, outer).empty()) return;
  const bool own = known_folder(outer.device, outer.inode) >= 0 ||
                   (outer.device == folder.open.device && outer.inode == folder.open.inode);
  const bool busy = !own && lab::class_folder_marked(outer, kClassMarkName);
  lab::close_batch_folder(outer);
  if (busy) {
    throw FolderBusy(
        tr("another labgen run is writing into the folder that holds '{1}'", folder.open.path));
  }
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
    case lab::FolderLock::kLocked: break;
  }
  if (!lab::folder_still_named(folder.open)) {
    throw FolderGone(tr("the folder '{1}' was removed while it was opened", folder.open.path));
  }
  check_outer_folder(folder);
  for (const std::string& name : lab::regular_files_in(folder.open, is_temporary_name)) {
    lab::remove_entry(folder.open, name);
  }
}

void OutputBatch::check_replaceable(int folder, const std::string& name) const {
  if (lab::entry_is_folder(holder(folder), inside(folder, name))) {
    throw OutputError(tr("cannot replace '{1}': it is a folder", shown(folder, name)));
  }
}

OutputBatch::PendingFile& OutputBatch::create(int folder, const std::string& name) {
  auto file = std::make_unique<PendingFile>();
  file->batch_ = this;
  file->folder_ = folder;
  file->name_ = name;
  const lab::BatchFolder& open = holder(folder);
  while (true) {
    file->temp_name_ = temporary_name(folder);
    bool exists = false;
    std::string error;
    file->file_ = lab::create_new_file(open, file->temp_name_, exists, error);
    if (file->file_ != lab::kNoFile) break;
    if (exists) continue;
    throw OutputError(tr("cannot create a file in '{1}': {2}", folder_path(folder), error));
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
  prove_replaceable();
  flush_finished_files();
  std::size_t placed = 0;
  try {
    for (PendingFile* file : finished_) {
      put_in_place(*file);
      ++placed;
    }
  } catch (const OutputError&) {
    put_back(placed);
    throw;
  }
  // The renames themselves reach the disk. Every file is in place by now, so a folder whose
  // entries cannot be flushed changes nothing that the batch could still undo.
  // The students' folders are flushed by a flush of their whole file system where one call
  // does that, each on its own elsewhere.
  bool subfolders = false;
  for (const Folder& folder : folders_) {
    if (folder.parent >= 0) {
      subfolders = true;
      if (!lab::flushes_whole_file_system()) {
        lab::flush_subfolder_entries(folders_[static_cast<std::size_t>(folder.parent)].open,
                                     folder.prefix.substr(0, folder.prefix.size() - 1));
      }
    } else if (folder.first_entry) {
      lab::flush_folder_entries(folder.open);
    }
  }
  if (subfolders && lab::flushes_whole_file_system()) {
    std::vector<std::uint64_t> flushed;
    for (const Folder& folder : folders_) {
      if (folder.parent >= 0 ||
          std::find(flushed.begin(), flushed.end(), folder.open.device) != flushed.end()) {
        continue;
      }
      flushed.push_back(folder.open.device);
      lab::flush_file_system(folder.open);
    }
  }
  // The old files go once the batch is whole, after the key's rename.
  std::vector<Removal> old_files;
  for (PendingFile* file : finished_) {
    if (file->kept_ != PendingFile::Kept::kNone) {
      old_files.push_back({&holder(file->folder_), file->old_name_});
    }
    file->kept_ = PendingFile::Kept::kNone;
  }
  remove_all(old_files);
}

std::string OutputBatch::temporary_name(int folder) {
  return inside(folder, ".labgen-" + std::to_string(lab::process_number()) + "-" +
                            std::to_string(counter_++) + ".tmp");
}

// Before the first file is put in place, every file to be replaced is shown to be replaceable,
// so that a file held open (Windows) or kept from change stops the batch while nothing of it
// is in place.
void OutputBatch::prove_replaceable() {
  for (PendingFile* file : finished_) {
    const lab::ReplaceProof proof =
        lab::prove_replaceable(holder(file->folder_), inside(file->folder_, file->name_));
    file->replaces_ = proof.exists;
    const std::string shown_name = shown(file->folder_, file->name_);
    if (proof.folder) throw OutputError(tr("cannot replace '{1}': it is a folder", shown_name));
    if (proof.error.empty()) continue;
    throw OutputError(proof.held ? tr("cannot replace '{1}': another program holds it open; "
                                      "close that program and run labgen again",
                                      shown_name)
                                 : tr("cannot replace '{1}': {2}", shown_name, proof.error));
  }
}

// The old file is kept under a temporary name first: a second link, so that its name never
// goes missing, or where the file system has no links, the old file itself renamed.
void OutputBatch::put_in_place(PendingFile& file) {
  const lab::BatchFolder& open = holder(file.folder_);
  const std::string name = inside(file.folder_, file.name_);
  const std::string shown_name = shown(file.folder_, file.name_);
  if (file.replaces_) {
    file.old_name_ = temporary_name(file.folder_);
    if (lab::link_entry(open, name, file.old_name_).empty()) {
      file.kept_ = PendingFile::Kept::kLinked;
    } else if (const std::string error = lab::rename_replacing(open, name, file.old_name_);
               error.empty()) {
      file.kept_ = PendingFile::Kept::kMoved;
    } else {
      throw OutputError(tr("cannot replace '{1}': {2}", shown_name, error));
    }
  }
  bool held = false;
  if (const std::string error = lab::put_in_place(open, file.temp_name_, name, held);
      !error.empty()) {
    // This file's own step undone; put_back() undoes those before it.
    if (file.kept_ == PendingFile::Kept::kMoved) {
      lab::rename_replacing(open, file.old_name_, name);
    } else if (file.kept_ == PendingFile::Kept::kLinked) {
      lab::remove_entry(open, file.old_name_);
    }
    file.kept_ = PendingFile::Kept::kNone;
    throw OutputError(held ? tr("cannot replace '{1}': another program holds it open; close "
                                "that program and run labgen again",
                                shown_name)
                           : tr("cannot write '{1}': {2}", shown_name, error));
  }
  file.committed_ = true;
}

// The first `placed` files, newest first: the old file renamed back over the new one, or the
// new one removed where there was none. Each temporary name then holds nothing, so that
// remove_temporaries() finds nothing of them to remove.
void OutputBatch::put_back(std::size_t placed) noexcept {
  while (placed > 0) {
    PendingFile& file = *finished_[--placed];
    const lab::BatchFolder& open = holder(file.folder_);
    const std::string name = inside(file.folder_, file.name_);
    if (file.kept_ == PendingFile::Kept::kNone) {
      lab::remove_entry(open, name);
    } else {
      lab::rename_replacing(open, file.old_name_, name);
    }
    file.kept_ = PendingFile::Kept::kNone;
    file.committed_ = false;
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
      if (folder.parent >= 0 ||
          std::find(flushed.begin(), flushed.end(), folder.open.device) != flushed.end()) {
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
    if (const std::string error = lab::flush_file(holder(file->folder_), file->temp_name_);
        !error.empty()) {
      throw OutputError(tr("cannot write '{1}': {2}", shown(file->folder_, file->name_), error));
    }
  }
}

void OutputBatch::remove_temporaries() noexcept {
  std::vector<Removal> temporaries;
  try {
    temporaries.reserve(files_.size());
  } catch (...) {  // no memory: each removed here and now
  }
  for (auto& file : files_) {
    if (file->committed_) continue;
    if (file->file_ != lab::kNoFile) lab::close_written_file(file->file_);
    file->file_ = lab::kNoFile;
    if (temporaries.capacity() > temporaries.size()) {
      temporaries.push_back({&holder(file->folder_), std::move(file->temp_name_)});
    } else {
      lab::remove_entry(holder(file->folder_), file->temp_name_);
    }
  }
  remove_all(temporaries);
}

}  // namespace labgen
