/*
 * Carries out folder and file operations through the Win32 API. A name inside a folder is resolved
 * by joining it to the folder's path text, not through the open handle, which supplies the
 * folder's identity and is held until close_batch_folder. Locks and marks are hidden files kept
 * open with no sharing: taking one stores its handle in the BatchFolder, and a clash shows up as a
 * sharing violation. In the functions that return a string, empty means success and anything else
 * is the error's text. That text comes from the thread's last error, so it has to be read before
 * another system call can overwrite it.
 */
#include "labgen/platform/folders.h"

#include <algorithm>

#include "common/platform/windows/windows_support.h"
#include "labgen/system_error.h"

namespace lab {
namespace {

// FileHandle holds the bits of a HANDLE as a number. Compare with kNoFile before converting, as
// close_batch_folder does.
HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// The system's message for a Windows error, without its line end: in English where the
// system has its English messages, else in the system's language (as UTF-8).
std::string system_text(DWORD error) {
  std::string message;
  // The first language that yields a text wins. Language 0 lets Windows go through its own search
  // order.
  for (const DWORD language :
       {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), static_cast<DWORD>(0)}) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system writes a pointer into `text`, hence the cast, and the buffer
    // has to go back through LocalFree. IGNORE_INSERTS leaves marks such as %1 as they are, since
    // there are no arguments to fill them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length > 0 && text != nullptr) message = utf8_of(std::wstring_view(text, length));
    if (text != nullptr) LocalFree(text);
    if (!message.empty()) break;
  }
  if (message.empty()) message = "Windows error " + std::to_string(error);
  // Strips the end so that the text can stand inside a longer sentence: "Access is denied.\r\n"
  // becomes "Access is denied". The numbered fallback ends in a digit and stays whole.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

// The same in the user's language where labgen knows its kind.
std::string error_text(DWORD error) {
  using labgen::SystemError;
  constexpr struct {
    DWORD code;
    SystemError kind;
  } kKinds[] = {
      {ERROR_FILE_NOT_FOUND, SystemError::kNotFound},
      {ERROR_PATH_NOT_FOUND, SystemError::kNotFound},
      {ERROR_ACCESS_DENIED, SystemError::kAccessDenied},
      {ERROR_DISK_FULL, SystemError::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, SystemError::kDiskFull},
      {ERROR_DIRECTORY, SystemError::kNotFolder},
      {ERROR_WRITE_PROTECT, SystemError::kReadOnly},
      {ERROR_TOO_MANY_OPEN_FILES, SystemError::kTooManyFiles},
      {ERROR_FILENAME_EXCED_RANGE, SystemError::kNameTooLong},
      {ERROR_FILE_EXISTS, SystemError::kExists},
      {ERROR_ALREADY_EXISTS, SystemError::kExists},
      {ERROR_SHARING_VIOLATION, SystemError::kInUse},
      {ERROR_LOCK_VIOLATION, SystemError::kInUse},
  };
  // A code that is not in the table keeps kOther. The system's own text is handed on in either
  // case.
  SystemError kind = SystemError::kOther;
  for (const auto& known : kKinds) {
    if (known.code == error) kind = known.kind;
  }
  return labgen::system_error_words(kind, system_text(error));
}

// Call this straight after the failing call: a CloseHandle in between may replace the thread's
// last error.
std::string last_error_text() { return error_text(GetLastError()); }

// Joins without doubling a separator: "C:\" and "a" give "C:\a", "labs" and "a" give "labs\a".
// With an empty folder path the name stays relative to the current folder.
std::string inside(const BatchFolder& folder, const std::string& name) {
  if (folder.path.empty()) return name;
  const char last = folder.path.back();
  return last == '/' || last == '\\' ? folder.path + name : folder.path + "\\" + name;
}

}  // namespace

std::string open_batch_folder(const std::string& path, BatchFolder& folder) {
  folder.path = path;
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all. It opens a plain
  // file as well, so the attributes are checked below. All three kinds of sharing are granted so
  // that holding this handle does not keep others from working in the folder.
  const HANDLE handle = CreateFileW(system_path(path).c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error_text();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const DWORD error = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0
                            ? static_cast<DWORD>(ERROR_DIRECTORY)
                            : GetLastError();
    CloseHandle(handle);
    return error_text(error);
  }
  folder.handle = reinterpret_cast<FileHandle>(handle);
  folder.device = info.dwVolumeSerialNumber;
  // The two 32-bit halves make one 64-bit number: high 1 and low 2 give 4294967298. Without the
  // cast before the shift, the high half would be shifted out of its 32-bit type. The index
  // identifies a folder only together with the volume's serial number in `device`.
  folder.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return "";
}

// The mark and the lock are handles of their own here, and closing them also deletes their files,
// which lie inside the folder. Each field is set back to kNoFile, so a second call does nothing
// and no handle is closed twice.
void close_batch_folder(BatchFolder& folder) {
  if (folder.mark != kNoFile) CloseHandle(handle_of(folder.mark));
  folder.mark = kNoFile;
  if (folder.lock != kNoFile) CloseHandle(handle_of(folder.lock));
  if (folder.handle != kNoFile) CloseHandle(handle_of(folder.handle));
  folder.lock = kNoFile;
  folder.handle = kNoFile;
}

// The lock: a hidden file that this run holds open with no sharing, and that goes with the
// handle (FILE_FLAG_DELETE_ON_CLOSE), also when the run is killed.
FolderLock lock_batch_folder(BatchFolder& folder, const std::string& lock_name) {
  // CREATE_ALWAYS takes over a file of that name that nobody holds, so a leftover does not block
  // the lock. The share mode 0 makes another open fail while this handle lives.
  const HANDLE lock =
      CreateFileW(system_path(inside(folder, lock_name)).c_str(), GENERIC_WRITE, 0, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    // Only a sharing violation proves that someone holds the lock. Other failures, such as a
    // folder that may not be written, say nothing about a holder and give kUnsupported.
    return GetLastError() == ERROR_SHARING_VIOLATION ? FolderLock::kBusy : FolderLock::kUnsupported;
  }
  folder.lock = reinterpret_cast<FileHandle>(lock);
  return FolderLock::kLocked;
}

// The same lock file as lock_batch_folder, taken and given back at once.
FolderLock probe_batch_folder(const BatchFolder& folder, const std::string& lock_name) {
  // Sharing is checked per handle, not per process, so probing a folder that this same run has
  // locked also answers kBusy.
  const HANDLE lock =
      CreateFileW(system_path(inside(folder, lock_name)).c_str(), GENERIC_WRITE, 0, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION ? FolderLock::kBusy : FolderLock::kUnsupported;
  }
  // Closing deletes the file again, so a successful probe leaves neither a lock nor a file behind,
  // and folder.lock is not touched.
  CloseHandle(lock);
  return FolderLock::kLocked;
}

// The mark: a second hidden file held open as the lock's is, and gone with its handle.
void mark_class_folder(BatchFolder& folder, const std::string& mark_name) {
  const HANDLE mark =
      CreateFileW(system_path(inside(folder, mark_name)).c_str(), GENERIC_WRITE, 0, nullptr,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // A failure is dropped: the folder then simply carries no mark, and the caller is not told.
  if (mark != INVALID_HANDLE_VALUE) folder.mark = reinterpret_cast<FileHandle>(mark);
}

// The opener here shares everything, so the refusal can only come from the holder, whose handle
// shares nothing. OPEN_EXISTING keeps the question from creating the mark itself; a missing file
// gives false.
bool class_folder_marked(const BatchFolder& folder, const std::string& mark_name) {
  const HANDLE mark = CreateFileW(system_path(inside(folder, mark_name)).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (mark != INVALID_HANDLE_VALUE) {
    CloseHandle(mark);
    return false;  // a mark left by nothing that holds it
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

SubfolderOpen open_subfolder(const BatchFolder& parent, const std::string& name, bool make,
                             BatchFolder& folder, std::string& error) {
  const std::string path = inside(parent, name);
  bool made = false;
  // The attributes are read before opening because open_batch_folder would follow a link, and its
  // result could no longer tell a link from a folder.
  DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && make) {
    if (CreateDirectoryW(system_path(path).c_str(), nullptr)) {
      made = true;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      error = last_error_text();
      return SubfolderOpen::kFailed;
    }
    attributes = GetFileAttributesW(system_path(path).c_str());
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = last_error_text();
    return SubfolderOpen::kFailed;
  }
  // This test has to come before the folder test: a link to a folder carries both attributes and
  // would otherwise pass as a plain folder.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return SubfolderOpen::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SubfolderOpen::kNotFolder;
  // On success this also leaves `error` empty.
  error = open_batch_folder(path, folder);
  if (!error.empty()) return SubfolderOpen::kFailed;
  return made ? SubfolderOpen::kMade : SubfolderOpen::kOpened;
}

// Opens the entry as a folder just long enough to read its identity. Anything that does not open
// as a folder gives false and leaves `device` and `inode` unchanged. Links are followed, so the
// identity is the target's.
bool entry_identity(const BatchFolder& parent, const std::string& name, std::uint64_t& device,
                    std::uint64_t& inode) {
  BatchFolder target;
  if (!open_batch_folder(inside(parent, name), target).empty()) return false;
  device = target.device;
  inode = target.inode;
  close_batch_folder(target);
  return true;
}

std::string open_parent_folder(const BatchFolder& folder, BatchFolder& parent) {
  return open_batch_folder(inside(folder, ".."), parent);
}

bool folder_still_named(const BatchFolder&) { return true; }

// The probe needs only the path, so `folder` is never opened and there is nothing to close.
// kUnsupported does not stop the removal. RemoveDirectoryW refuses a folder that still has
// entries, so no contents can be lost.
bool remove_folder_unless_locked(const std::string& path, const std::string& lock_name) {
  BatchFolder folder;
  folder.path = path;
  if (probe_batch_folder(folder, lock_name) == FolderLock::kBusy) return false;
  return RemoveDirectoryW(system_path(path).c_str()) != 0;
}

char path_separator() { return '\\'; }

std::vector<std::string> regular_files_in(const BatchFolder& folder,
                                          bool (*wanted)(std::string_view name)) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(system_path(inside(folder, "*")).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const DWORD attributes = entry.dwFileAttributes;
    // In a do-while loop `continue` jumps to the condition, so the search still advances. This
    // test also drops "." and "..", which are folders.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    std::string name = utf8_of(entry.cFileName);
    if (wanted(name)) names.push_back(std::move(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

bool entry_is_folder(const BatchFolder& folder, const std::string& name) {
  const DWORD attributes = GetFileAttributesW(system_path(inside(folder, name)).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FileHandle create_new_file(const BatchFolder& folder, const std::string& name, bool& exists,
                           std::string& error) {
  const HANDLE file =
      CreateFileW(system_path(inside(folder, name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The last error means something only after a failure, so success is given 0 and cannot set
  // `exists` by a stale code. CREATE_NEW refuses an entry that is already there, which makes the
  // check and the creation one step. When `exists` is true, `error` is filled as well.
  const DWORD failure = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  exists = failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS;
  if (file == INVALID_HANDLE_VALUE) {
    error = error_text(failure);
    return kNoFile;
  }
  return reinterpret_cast<FileHandle>(file);
}

std::string write_whole(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so a write asks for at most 1 GiB. If each write is
    // complete, 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle_of(file), bytes.data(), chunk, &written, nullptr)) {
      return last_error_text();
    }
    // A write that succeeds with no bytes would repeat forever, so it is reported as a full disk.
    if (written == 0) return error_text(ERROR_DISK_FULL);
    bytes.remove_prefix(written);
  }
  return "";
}

std::string close_written_file(FileHandle file) {
  return CloseHandle(handle_of(file)) ? "" : last_error_text();
}

// Tells the caller that flush_file_system does nothing on this system, although it reports
// success; flush_file does the work file by file.
bool flushes_whole_file_system() { return false; }

std::string flush_file_system(const BatchFolder&) { return ""; }

std::string flush_file(const BatchFolder& folder, const std::string& name) {
  // FlushFileBuffers needs a handle that may write.
  const HANDLE file = CreateFileW(system_path(inside(folder, name)).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error_text();
  const bool flushed = FlushFileBuffers(file) != 0;
  // The text is taken before CloseHandle, which could change the last error.
  const std::string error = flushed ? "" : last_error_text();
  CloseHandle(file);
  return error;
}

// A folder's entries cannot be flushed on their own; MOVEFILE_WRITE_THROUGH made each rename
// reach the disk before it returned.
void flush_folder_entries(const BatchFolder&) {}
void flush_subfolder_entries(const BatchFolder&, const std::string&) {}

std::string rename_replacing(const BatchFolder& folder, const std::string& from,
                             const std::string& to) {
  return MoveFileExW(system_path(inside(folder, from)).c_str(),
                     system_path(inside(folder, to)).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? ""
             : last_error_text();
}

void remove_entry(const BatchFolder& folder, const std::string& name) {
  DeleteFileW(system_path(inside(folder, name)).c_str());
}

// Opened for deletion twice: sharing everything, which fails while another program holds the
// file without sharing its deletion; then sharing nothing, which fails while any other program
// has it open at all: a rename cannot replace a file that is open, whatever it shares. Each
// handle is closed at once.
ReplaceProof prove_replaceable(const BatchFolder& folder, const std::string& name) {
  ReplaceProof proof;
  const std::wstring path = system_path(inside(folder, name));
  // The first flag allows folders to be opened too. The second opens a link itself and not its
  // target, since a rename would replace the link.
  constexpr DWORD kFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE file =
      CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, kFlags, nullptr);
  // The first handle must be closed before the second open: that one shares nothing, so it would
  // clash with this function's own handle.
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    file = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, kFlags, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Nothing lies at that name, so there is nothing to replace: the proof goes back as
    // constructed, without an error.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return proof;
    proof.exists = true;
    proof.held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    proof.error = error_text(error);
    return proof;
  }
  proof.exists = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info)) {
    // A link to a folder carries the folder attribute but is not counted as a folder.
    proof.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    // A read-only file can still be opened for deletion, yet MoveFileExW will not replace it, so
    // the refusal is reported here ahead of the rename.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      proof.error = error_text(ERROR_ACCESS_DENIED);
    }
  }
  CloseHandle(file);
  return proof;
}

std::string link_entry(const BatchFolder& folder, const std::string& name,
                       const std::string& link) {
  // CreateHardLinkW takes the new name first and the existing file second, the reverse of this
  // function's parameters. It fails if `link` already exists.
  return CreateHardLinkW(system_path(inside(folder, link)).c_str(),
                         system_path(inside(folder, name)).c_str(), nullptr)
             ? ""
             : last_error_text();
}

std::string put_in_place(const BatchFolder& folder, const std::string& from, const std::string& to,
                         bool& held) {
  held = false;
  if (MoveFileExW(system_path(inside(folder, from)).c_str(),
                  system_path(inside(folder, to)).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return "";
  }
  // A file that another program has open cannot be replaced, whatever it shares.
  const DWORD error = GetLastError();
  // Windows may report a target that is open elsewhere as access denied, so that code counts as
  // held here, though prove_replaceable does not count it. `held` can therefore also be true for a
  // plain lack of rights.
  held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
  return error_text(error);
}

unsigned long process_number() { return GetCurrentProcessId(); }

// Returns how many leading characters form the root: "C:\a" gives 3, "\\srv\share\x" gives 12 and
// a relative path gives 0. The text alone decides; the disk is not asked.
std::size_t path_root_length(std::string_view path) {
  const auto separator = [&](std::size_t i) {
    return i < path.size() && is_path_separator(path[i]);
  };
  // From `from`, past `names` names and the separators after them.
  const auto past_names = [&](std::size_t from, int names) {
    // For "\\srv\share\x" from 2 with two names: "srv" ends at 5 and its separator at 6, "share"
    // ends at 11 and its separator at 12. A path that ends early stops at its length, so the
    // result never passes the end.
    std::size_t i = from;
    for (int name = 0; name < names; ++name) {
      while (i < path.size() && !is_path_separator(path[i])) ++i;
      if (separator(i)) ++i;
    }
    return i;
  };
  const auto drive = [&](std::size_t i) {
    // The length is checked first, so neither index can run past a short path.
    return i + 1 < path.size() && path[i + 1] == ':' &&
           ((path[i] >= 'A' && path[i] <= 'Z') || (path[i] >= 'a' && path[i] <= 'z'));
  };
  std::size_t at = 0;
  // Tested before the share form, because these prefixes also begin with two separators and "?"
  // would be taken for a server's name.
  if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) {
    at = 4;
    // "\\?\UNC\srv\share\x" has its server at 8, so the root ends at 18.
    if (path.substr(at, 4) == "UNC\\") return past_names(at + 4, 2);  // server, share
    if (!drive(at)) return past_names(at, 1);  // a volume or a device by its name
  } else if (separator(0) && separator(1)) {
    return past_names(2, 2);  // server, share
  }
  // "C:\a" gives 3, but "C:a", which is relative to the drive's current folder, gives 2. After a
  // "\\?\" prefix `at` is 4, so "\\?\C:\a" gives 7.
  if (drive(at)) return separator(at + 2) ? at + 3 : at + 2;
  while (separator(at)) ++at;
  // Reached only without a prefix, share or drive: "\a" gives 1 and "a" gives 0.
  return at;
}

PathKind path_kind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  // Any failure to read the attributes counts as missing, a refusal of access included.
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kOther;
}

std::string make_folder(const std::string& path) {
  return CreateDirectoryW(system_path(path).c_str(), nullptr) ? "" : last_error_text();
}

void remove_empty_folder(const std::string& path) { RemoveDirectoryW(system_path(path).c_str()); }

// Only kRead leaves content in `bytes`, and `error` is set only with kFailed. A file of exactly
// `limit` bytes is still read whole.
ReadEnd read_file_within(const std::string& path, std::size_t limit, std::string& bytes,
                         std::string& error) {
  bytes.clear();
  const HANDLE file =
      CreateFileW(system_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = last_error_text();
    return ReadEnd::kFailed;
  }
  const auto longer = [&] {
    CloseHandle(file);
    // Assigning a fresh string lets go of the memory, which clear() need not do.
    bytes = std::string();
    return ReadEnd::kLonger;
  };
  // A disk file's size says at once when it is longer; a pipe or a device is read.
  LARGE_INTEGER size{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
    // The size is only a first check. The loop below counts for itself, so a file that grows
    // meanwhile still cannot exceed the limit.
    if (static_cast<unsigned long long>(size.QuadPart) > limit) return longer();
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[1 << 16];
  while (true) {
    // Past the limit a single byte is asked for: whether there is more, in no more memory.
    const std::size_t room = bytes.size() < limit ? limit - bytes.size() : 1;
    DWORD n = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(std::min(room, sizeof buffer)), &n, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE) break;  // a pipe whose writer has gone: its end
      error = error_text(code);
      CloseHandle(file);
      bytes = std::string();
      return ReadEnd::kFailed;
    }
    if (n == 0) break;
    // With a limit of 10 and 10 bytes held, one more byte is asked for: if it arrives, 11 > 10
    // gives kLonger; if none does, the loop has already ended with all 10.
    if (bytes.size() + n > limit) return longer();
    if (bytes.size() + n > bytes.capacity()) {
      // Grown in a fresh string so that the capacity stays within the limit (a string's own
      // growth may double it past).
      std::string grown;
      // With a limit of 100000 and a pipe that fills the buffer, the first 65536 bytes reserve
      // 65536. The next 34464 would double that to 131072, but the limit holds it to 100000.
      grown.reserve(std::min(limit, std::max<std::size_t>(2 * bytes.capacity(), bytes.size() + n)));
      grown.append(bytes);
      bytes.swap(grown);
    }
    bytes.append(buffer, n);
  }
  CloseHandle(file);
  return ReadEnd::kRead;
}

// GetConsoleMode succeeds only on a console handle, so a stream sent to a file or a pipe gives
// false. The mode itself is not used.
bool standard_error_is_terminal() {
  DWORD mode;
  return GetConsoleMode(standard_stream(2), &mode) != 0;
}

}  // namespace lab
