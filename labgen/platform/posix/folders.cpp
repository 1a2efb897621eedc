#include "labgen/platform/folders.h"

#include "common/platform/interrupts.h"
#include "labgen/system_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lab {
namespace {

// The system's message, in the user's language where labgen knows its kind.
std::string error_text(int error) {
  using labgen::SystemError;
  constexpr struct {
    int code;
    SystemError kind;
  } kKinds[] = {
      {ENOENT, SystemError::kNotFound},
      {EACCES, SystemError::kAccessDenied},
      {EPERM, SystemError::kAccessDenied},
      {ENOSPC, SystemError::kDiskFull},
      {EDQUOT, SystemError::kDiskFull},
      {EISDIR, SystemError::kIsFolder},
      {ENOTDIR, SystemError::kNotFolder},
      {EROFS, SystemError::kReadOnly},
      {EMFILE, SystemError::kTooManyFiles},
      {ENFILE, SystemError::kTooManyFiles},
      {ENAMETOOLONG, SystemError::kNameTooLong},
      {EEXIST, SystemError::kExists},
      {EIO, SystemError::kDevice},
  };
  SystemError kind = SystemError::kOther;
  for (const auto& known : kKinds) {
    if (known.code == error) kind = known.kind;
  }
  return labgen::system_error_words(kind, std::strerror(error));
}

int fd_of(FileHandle handle) { return static_cast<int>(handle); }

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

std::string open_batch_folder(const std::string& path, BatchFolder& folder) {
  folder.path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return error_text(error);
  }
  folder.handle = fd;
  folder.device = static_cast<std::uint64_t>(info.st_dev);
  folder.inode = static_cast<std::uint64_t>(info.st_ino);
  return "";
}

SubfolderOpen open_subfolder(const BatchFolder& parent, const std::string& name, bool make,
                             BatchFolder& folder, std::string& error) {
  const int at = fd_of(parent.handle);
  folder.path = parent.path.empty() || parent.path.back() == '/' ? parent.path + name
                                                                 : parent.path + "/" + name;
  bool made = false;
  for (int attempt = 0;; ++attempt) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      struct stat info {};
      if (::fstat(fd, &info) != 0) {
        error = error_text(errno);
        ::close(fd);
        return SubfolderOpen::kFailed;
      }
      folder.handle = fd;
      folder.device = static_cast<std::uint64_t>(info.st_dev);
      folder.inode = static_cast<std::uint64_t>(info.st_ino);
      return made ? SubfolderOpen::kMade : SubfolderOpen::kOpened;
    }
    const int open_error = errno;
    if (open_error == ENOENT && make && attempt < 3) {
      if (::mkdirat(at, name.c_str(), 0777) == 0) {
        made = true;
      } else if (errno != EEXIST) {
        error = error_text(errno);
        return SubfolderOpen::kFailed;
      }
      continue;
    }
    struct stat info {};
    if ((open_error == ELOOP || open_error == ENOTDIR) &&
        ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      return S_ISLNK(info.st_mode) ? SubfolderOpen::kLink : SubfolderOpen::kNotFolder;
    }
    error = error_text(open_error);
    return SubfolderOpen::kFailed;
  }
}

bool entry_identity(const BatchFolder& parent, const std::string& name, std::uint64_t& device,
                    std::uint64_t& inode) {
  struct stat info {};
  if (::fstatat(fd_of(parent.handle), name.c_str(), &info, 0) != 0) return false;
  device = static_cast<std::uint64_t>(info.st_dev);
  inode = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

std::string open_parent_folder(const BatchFolder& folder, BatchFolder& parent) {
  parent.path = folder.path + "/..";
  const int fd = ::openat(fd_of(folder.handle), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return error_text(error);
  }
  parent.handle = fd;
  parent.device = static_cast<std::uint64_t>(info.st_dev);
  parent.inode = static_cast<std::uint64_t>(info.st_ino);
  return "";
}

bool folder_still_named(const BatchFolder& folder) {
  struct stat info {};
  return ::fstat(fd_of(folder.handle), &info) != 0 || info.st_nlink > 0;
}

// Under the lock, so that a folder that another run has just opened to lock is never removed
// from under it once that run holds the lock (it then finds the folder still named).
bool remove_folder_unless_locked(const std::string& path, const std::string&) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  const bool removed = (result == 0 || errno != EWOULDBLOCK) && ::rmdir(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

char path_separator() { return '/'; }

void close_batch_folder(BatchFolder& folder) {
  if (folder.handle != kNoFile) ::close(fd_of(folder.handle));
  folder.handle = kNoFile;
  folder.lock = kNoFile;
}

// The mark is a read lock of the whole folder (fcntl), held by the open folder's description
// (OFD) where the system has such locks, so that it goes with that folder alone; flock and
// fcntl locks do not meet. A write lock would need the folder open for writing, but asking
// whether one could be taken needs no such thing.
void mark_class_folder(BatchFolder& folder, const std::string&) {
  struct flock range {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  ::fcntl(fd_of(folder.handle), F_OFD_SETLK, &range);
#else
  ::fcntl(fd_of(folder.handle), F_SETLK, &range);
#endif
}

bool class_folder_marked(const BatchFolder& folder, const std::string&) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
  if (::fcntl(fd_of(folder.handle), F_OFD_GETLK, &range) != 0) return false;
#else
  if (::fcntl(fd_of(folder.handle), F_GETLK, &range) != 0) return false;
#endif
  return range.l_type != F_UNLCK;
}

// The lock (flock) is tied to the open folder; it goes when the folder is closed.
FolderLock lock_batch_folder(BatchFolder& folder, const std::string&) {
  int result;
  do {
    result = ::flock(fd_of(folder.handle), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno == EWOULDBLOCK ? FolderLock::kBusy : FolderLock::kUnsupported;
  folder.lock = folder.handle;
  return FolderLock::kLocked;
}

FolderLock probe_batch_folder(const BatchFolder& folder, const std::string&) {
  int result;
  do {
    result = ::flock(fd_of(folder.handle), LOCK_SH | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return errno == EWOULDBLOCK ? FolderLock::kBusy : FolderLock::kUnsupported;
  ::flock(fd_of(folder.handle), LOCK_UN);
  return FolderLock::kLocked;
}

std::vector<std::string> regular_files_in(const BatchFolder& folder,
                                          bool (*wanted)(std::string_view name)) {
  std::vector<std::string> names;
  const int listing_fd = ::dup(fd_of(folder.handle));
  if (listing_fd < 0) return names;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info {};
    if (wanted(entry->d_name) &&
        ::fstatat(fd_of(folder.handle), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(listing);
  return names;
}

bool entry_is_folder(const BatchFolder& folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(fd_of(folder.handle), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(info.st_mode);
}

FileHandle create_new_file(const BatchFolder& folder, const std::string& name, bool& exists,
                           std::string& error) {
  int fd;
  do {
    fd = ::openat(fd_of(folder.handle), name.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  exists = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    error = error_text(errno);
    return kNoFile;
  }
  return fd;
}

std::string write_whole(FileHandle file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_of(file), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return error_text(n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  return "";
}

std::string close_written_file(FileHandle file) {
  return ::close(fd_of(file)) == 0 ? "" : error_text(errno);
}

bool flushes_whole_file_system() {
#ifdef __linux__
  return true;
#else
  return false;
#endif
}

std::string flush_file_system(const BatchFolder& folder) {
#ifdef __linux__
  if (::syncfs(fd_of(folder.handle)) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return error_text(errno);
  }
#else
  (void)folder;
#endif
  return "";
}

std::string flush_file(const BatchFolder& folder, const std::string& name) {
  int fd;
  do {
    fd = ::openat(fd_of(folder.handle), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  const int error = fd < 0 ? errno : flush_to_disk(fd, true);
  if (fd >= 0) ::close(fd);
  return error == 0 ? "" : error_text(error);
}

void flush_folder_entries(const BatchFolder& folder) { flush_to_disk(fd_of(folder.handle), false); }

void flush_subfolder_entries(const BatchFolder& parent, const std::string& name) {
  const int fd =
      ::openat(fd_of(parent.handle), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  flush_to_disk(fd, false);
  ::close(fd);
}

std::string rename_replacing(const BatchFolder& folder, const std::string& from,
                             const std::string& to) {
  const int fd = fd_of(folder.handle);
  return ::renameat(fd, from.c_str(), fd, to.c_str()) == 0 ? "" : error_text(errno);
}

void remove_entry(const BatchFolder& folder, const std::string& name) {
  ::unlinkat(fd_of(folder.handle), name.c_str(), 0);
}

ReplaceProof prove_replaceable(const BatchFolder& folder, const std::string& name) {
  ReplaceProof proof;
  const int fd = fd_of(folder.handle);
  unsigned owner = 0;
#ifdef STATX_ATTR_IMMUTABLE
  // statx gives the attributes without opening the file.
  struct statx info {};
  if (::statx(fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_UID, &info) != 0) {
    return proof;  // no such entry, or none that can be told: the rename will say
  }
  proof.exists = true;
  proof.folder = S_ISDIR(info.stx_mode);
  constexpr std::uint64_t kFixed = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if ((info.stx_attributes_mask & info.stx_attributes & kFixed) != 0) {
    proof.error = error_text(EPERM);
    return proof;
  }
  owner = info.stx_uid;
#else
  struct stat info {};
  if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return proof;
  proof.exists = true;
  proof.folder = S_ISDIR(info.st_mode);
  owner = info.st_uid;
#endif
  // In a sticky folder only the file's owner, the folder's or the superuser may replace it.
  // (`name` may lie in a folder inside this one: "Anna/Lab_1_01.txt".)
  struct stat here {};
  const std::size_t slash = name.rfind('/');
  const int got = slash == std::string::npos
                      ? ::fstat(fd, &here)
                      : ::fstatat(fd, name.substr(0, slash).c_str(), &here, 0);
  const uid_t user = ::geteuid();
  if (got == 0 && (here.st_mode & S_ISVTX) != 0 && user != 0 && owner != user &&
      here.st_uid != user) {
    proof.error = error_text(EPERM);
  }
  return proof;
}

std::string link_entry(const BatchFolder& folder, const std::string& name,
                       const std::string& link) {
  const int fd = fd_of(folder.handle);
  return ::linkat(fd, name.c_str(), fd, link.c_str(), 0) == 0 ? "" : error_text(errno);
}

std::string put_in_place(const BatchFolder& folder, const std::string& from, const std::string& to,
                         bool& held) {
  held = false;  // no program's open file keeps a rename from replacing it here
  return rename_replacing(folder, from, to);
}

unsigned long process_number() { return static_cast<unsigned long>(::getpid()); }

std::size_t path_root_length(std::string_view path) {
  std::size_t length = 0;
  while (length < path.size() && path[length] == '/') ++length;
  return length;
}

PathKind path_kind(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return PathKind::kMissing;
  return S_ISDIR(info.st_mode) ? PathKind::kFolder : PathKind::kOther;
}

std::string make_folder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 ? "" : error_text(errno);
}

void remove_empty_folder(const std::string& path) { ::rmdir(path.c_str()); }

ReadEnd read_file_within(const std::string& path, std::size_t limit, std::string& bytes,
                         std::string& error) {
  bytes.clear();
  // A noted signal interrupts a waiting open or read (EINTR: the handler has no SA_RESTART).
  const auto failed = [&](int number) {
    bytes = std::string();
    error = error_text(number);
    return number == EINTR ? ReadEnd::kInterrupted : ReadEnd::kFailed;
  };
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR && !interrupt_noted());
  if (fd < 0) return failed(errno);
  const auto longer = [&] {
    ::close(fd);
    bytes = std::string();
    return ReadEnd::kLonger;
  };
  // A file's size says at once when it is longer; a pipe or a device (st_size 0) is read.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<unsigned long long>(info.st_size) > limit) return longer();
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[1 << 16];
  while (true) {
    // Past the limit a single byte is asked for: whether there is more, in no more memory.
    const std::size_t room = bytes.size() < limit ? limit - bytes.size() : 1;
    const ssize_t n = ::read(fd, buffer, std::min(room, sizeof buffer));
    if (n < 0) {
      if (errno == EINTR && !interrupt_noted()) continue;
      const int number = errno;
      ::close(fd);
      return failed(number);
    }
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    if (bytes.size() + got > limit) return longer();
    if (bytes.size() + got > bytes.capacity()) {
      // Grown in a fresh string so that the capacity stays within the limit (a string's own
      // growth may double it past).
      std::string grown;
      grown.reserve(std::min(limit, std::max(2 * bytes.capacity(), bytes.size() + got)));
      grown.append(bytes);
      bytes.swap(grown);
    }
    bytes.append(buffer, got);
  }
  ::close(fd);
  return ReadEnd::kRead;
}

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace lab
