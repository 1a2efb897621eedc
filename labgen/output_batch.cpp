#include "labgen/output_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace labgen {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

std::string error_text(int error) { return std::strerror(error); }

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

int OutputBatch::add_folder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    throw OutputError("cannot use the folder '" + path + "': " + error_text(errno));
  }
  folders_.push_back({path, fd});
  return static_cast<int>(folders_.size() - 1);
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
}

void OutputBatch::commit() {
  for (auto& file : files_) {
    if (file->fd_ >= 0) file->finish();
  }
  for (auto& file : files_) {
    const int fd = folders_[static_cast<std::size_t>(file->folder_)].fd;
    if (::renameat(fd, file->temp_name_.c_str(), fd, file->name_.c_str()) != 0) {
      const int error = errno;
      throw OutputError("cannot write '" + shown(file->folder_, file->name_) +
                        "': " + error_text(error));
    }
    file->committed_ = true;
  }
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
