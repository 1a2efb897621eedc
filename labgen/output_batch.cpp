#include "labgen/output_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace labgen {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

std::string error_text(int error) { return std::strerror(error); }

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Flushes a file's data and size to the disk (`data_only`), or a folder's entries. A file
// system that cannot (EINVAL, ENOTSUP) has nothing to flush. Returns 0 or the errno.
int flush_to_disk(int fd, bool data_only) {
  int result;
  do {
    result = data_only ? ::fdatasync(fd) : ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  if (result == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return errno;
}

}  // namespace

SplitPath split_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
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
  for (const Folder& folder : folders_) ::close(folder.fd);
}

std::string OutputBatch::shown(int folder, const std::string& name) const {
  const std::string& path = folders_[static_cast<std::size_t>(folder)].path;
  if (path == ".") return name;
  return path.ends_with('/') ? path + name : path + "/" + name;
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
  folder.path = path;
  folder.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (folder.fd < 0 || ::fstat(folder.fd, &info) != 0) {
    const int error = errno;
    if (folder.fd >= 0) ::close(folder.fd);
    throw OutputError("cannot use the folder '" + path + "': " + error_text(error));
  }
  folder.device = info.st_dev;
  folder.inode = info.st_ino;
  for (const Folder& earlier : folders_) {
    if (earlier.device == folder.device && earlier.inode == folder.inode) {
      folder.first_entry = false;
    }
  }
  folders_.push_back(folder);  // closed by the destructor from here on
  if (folder.first_entry) lock_and_clean(folder);
  return static_cast<int>(folders_.size() - 1);
}

// The lock is tied to this open folder; it goes when the batch closes it, or with the process.
// Temporary files are created only under the lock and removed before it goes, unless the run
// was killed: so with the lock held, each one in the folder is a killed run's.
void OutputBatch::lock_and_clean(const Folder& folder) {
  int result;
  do {
    result = ::flock(folder.fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (errno == EWOULDBLOCK) {
      throw FolderBusy("another labgen run is writing into the folder '" + folder.path + "'");
    }
    return;  // no locks on this file system: nothing tells whose temporary files are whose
  }
  const int listing_fd = ::dup(folder.fd);
  if (listing_fd < 0) return;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info {};
    if (is_temporary_name(entry->d_name) &&
        ::fstatat(folder.fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      stale.emplace_back(entry->d_name);
    }
  }
  ::closedir(listing);
  for (const std::string& name : stale) ::unlinkat(folder.fd, name.c_str(), 0);
}

void OutputBatch::check_replaceable(int folder, const std::string& name) const {
  struct stat info {};
  const int fd = folders_[static_cast<std::size_t>(folder)].fd;
  if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
    throw OutputError("cannot replace '" + shown(folder, name) + "': it is a folder");
  }
}

OutputBatch::PendingFile& OutputBatch::create(int folder, const std::string& name) {
  auto file = std::make_unique<PendingFile>();
  file->batch_ = this;
  file->folder_ = folder;
  file->name_ = name;
  const int folder_fd = folders_[static_cast<std::size_t>(folder)].fd;
  while (true) {
    file->temp_name_ =
        ".labgen-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".tmp";
    file->fd_ = ::openat(folder_fd, file->temp_name_.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (file->fd_ >= 0) break;
    if (errno == EEXIST || errno == EINTR) continue;
    throw OutputError("cannot create a file in '" +
                      folders_[static_cast<std::size_t>(folder)].path + "': " + error_text(errno));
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
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      throw OutputError("cannot write '" + batch_->shown(folder_, name_) +
                        "': " + error_text(error));
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void OutputBatch::PendingFile::finish() {
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    throw OutputError("cannot write '" + batch_->shown(folder_, name_) + "': " + error_text(errno));
  }
  batch_->finished_.push_back(this);
}

void OutputBatch::commit() {
  for (auto& file : files_) {
    if (file->fd_ >= 0) file->finish();
  }
  flush_finished_files();
  for (PendingFile* file : finished_) {
    const int fd = folders_[static_cast<std::size_t>(file->folder_)].fd;
    if (::renameat(fd, file->temp_name_.c_str(), fd, file->name_.c_str()) != 0) {
      const int error = errno;
      throw OutputError("cannot write '" + shown(file->folder_, file->name_) +
                        "': " + error_text(error));
    }
    file->committed_ = true;
  }
  // The renames themselves reach the disk. Every file is in place by now, so a folder whose
  // entries cannot be flushed changes nothing that the batch could still undo.
  for (const Folder& folder : folders_) {
    if (folder.first_entry) flush_to_disk(folder.fd, false);
  }
}

// Every file's data reach the disk before any rename, so that a crash of the machine cannot
// leave an empty or partial file under a name; and the renames then follow one another
// closely. Linux flushes a whole file system in one call, far cheaper for thousands of small
// files than a wait for each (lab1's 65,536 files: 7.5 s in all against 15 s); elsewhere each
// file is flushed on its own.
void OutputBatch::flush_finished_files() const {
#ifdef __linux__
  std::vector<dev_t> flushed;
  for (const Folder& folder : folders_) {
    if (std::find(flushed.begin(), flushed.end(), folder.device) != flushed.end()) continue;
    flushed.push_back(folder.device);
    if (::syncfs(folder.fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
      throw OutputError("cannot write into the folder '" + folder.path + "': " +
                        error_text(errno));
    }
  }
#else
  for (const PendingFile* file : finished_) {
    const int folder_fd = folders_[static_cast<std::size_t>(file->folder_)].fd;
    int fd;
    do {
      fd = ::openat(folder_fd, file->temp_name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    const int error = fd < 0 ? errno : flush_to_disk(fd, true);
    if (fd >= 0) ::close(fd);
    if (error != 0) {
      throw OutputError("cannot write '" + shown(file->folder_, file->name_) +
                        "': " + error_text(error));
    }
  }
#endif
}

void OutputBatch::remove_temporaries() noexcept {
  for (auto& file : files_) {
    if (file->committed_) continue;
    if (file->fd_ >= 0) ::close(file->fd_);
    file->fd_ = -1;
    ::unlinkat(folders_[static_cast<std::size_t>(file->folder_)].fd, file->temp_name_.c_str(), 0);
  }
}

}  // namespace labgen
