// The folder facility of labgen's batch writer (labgen/output_batch.h), its sources for each
// system beside it in posix/ and windows/: a folder held open for a whole batch, new files
// created in it exclusively, renamed over their names, flushed to the disk and removed; a lock
// that keeps two runs out of one folder; whole files read. Failures come back as the system's
// own message ("No space left on device"), for a message that names the file. It is labgen's
// alone, in the platform layer's namespace: the programs use none of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform/files.h"

namespace lab {

struct BatchFolder {
  std::string path;
  FileHandle handle = kNoFile;  // the open folder
  FileHandle lock = kNoFile;    // what holds the lock, while it is held
  FileHandle mark = kNoFile;    // what holds the class mark (mark_class_folder), where a file does
  std::uint64_t device = 0;     // with `inode`, the folder's identity under any path
  std::uint64_t inode = 0;
};

// Opens an existing folder; returns "" or the system's message.
std::string open_batch_folder(const std::string& path, BatchFolder& folder);
// Gives back the lock and closes the folder.
void close_batch_folder(BatchFolder& folder);

// Opens the folder `name` (a single name) inside `parent` as `folder`, never through a link;
// when it is missing and `make` holds, makes it first (kMade). kLink: `name` is a link, kNotFolder:
// something else than a folder; kFailed sets `error` to the system's message.
enum class SubfolderOpen { kOpened, kMade, kLink, kNotFolder, kFailed };
SubfolderOpen open_subfolder(const BatchFolder& parent, const std::string& name, bool make,
                             BatchFolder& folder, std::string& error);
// The identity (device, inode) of what `name` inside `parent` leads to, links followed; false
// when it leads nowhere.
bool entry_identity(const BatchFolder& parent, const std::string& name, std::uint64_t& device,
                    std::uint64_t& inode);
// Opens the folder that holds `folder` (its "..").
std::string open_parent_folder(const BatchFolder& folder, BatchFolder& parent);
// False once the open folder has been removed (a folder can be removed while it is open).
bool folder_still_named(const BatchFolder& folder);
// Removes the folder `path` if it is empty and no run holds its lock (lock_batch_folder's);
// true when it is gone.
bool remove_folder_unless_locked(const std::string& path, const std::string& lock_name);
// The separator that joins a folder and a name inside it.
char path_separator();

enum class FolderLock { kLocked, kBusy, kUnsupported };
// Takes the folder's exclusive lock without waiting: kBusy when another run holds it,
// kUnsupported when the file system has no locks. The lock goes with the process. Where a lock
// needs a file of its own (Windows), it is the hidden file `lock_name` in the folder, removed
// when the lock goes; elsewhere the open folder itself is locked.
FolderLock lock_batch_folder(BatchFolder& folder, const std::string& lock_name);
// Takes a shared hold on the folder's lock and gives it back at once: kBusy when another run
// holds the lock itself.
FolderLock probe_batch_folder(const BatchFolder& folder, const std::string& lock_name);
// Marks a locked folder as a class that a run writes together with its students' folders,
// until the folder is closed (or the run ends); a lock of its own kind, apart from the folder's
// lock, so that other runs tell a class from a folder that is merely being written. Where a
// mark needs a file (Windows), it is the hidden file `mark_name`, removed with the mark.
void mark_class_folder(BatchFolder& folder, const std::string& mark_name);
// True when another run's class mark is on the folder.
bool class_folder_marked(const BatchFolder& folder, const std::string& mark_name);

// The names of the regular files in the folder (no folders, no links) for which `wanted` holds.
std::vector<std::string> regular_files_in(const BatchFolder& folder,
                                          bool (*wanted)(std::string_view name));

// True when `name` in the folder is a folder (a link to one is not).
bool entry_is_folder(const BatchFolder& folder, const std::string& name);

// Creates `name` in the folder for writing, failing when it exists (then `exists` is set),
// with ordinary attributes (mode 0666 less the umask on POSIX). kNoFile and the system's
// message in `error` on a failure.
FileHandle create_new_file(const BatchFolder& folder, const std::string& name, bool& exists,
                           std::string& error);

// Writes all of `bytes`; returns "" or the system's message.
std::string write_whole(FileHandle file, std::string_view bytes);
// Closes a file written with write_whole; returns "" or the system's message.
std::string close_written_file(FileHandle file);

// True where one call flushes a whole file system (flush_file_system), far cheaper for
// thousands of small files than a flush of each (flush_file); false where only the latter is.
bool flushes_whole_file_system();
// Flushes every file's data on the folder's file system; "" or the system's message.
std::string flush_file_system(const BatchFolder& folder);
// Flushes the data of `name` in the folder to the disk; "" or the system's message.
std::string flush_file(const BatchFolder& folder, const std::string& name);
// Flushes the folder's entries (the renames) to the disk, where the system can.
void flush_folder_entries(const BatchFolder& folder);
// The same for the folder `name` inside `parent`.
void flush_subfolder_entries(const BatchFolder& parent, const std::string& name);

// Renames `from` onto `to` in the folder, replacing a file (or a link itself) under `to` at
// once; returns "" or the system's message.
std::string rename_replacing(const BatchFolder& folder, const std::string& from,
                             const std::string& to);
// Removes the file `name` from the folder, if it can.
void remove_entry(const BatchFolder& folder, const std::string& name);

// Whether the entry `name` of the folder could be replaced by a rename now: proven for every
// file a batch replaces before it puts the first one in place. Windows: the file is opened for
// deletion with full sharing and closed at once, which fails while another program holds it
// without sharing its deletion; nor can a read-only file be replaced. POSIX: the file is
// neither immutable nor append-only, and a sticky folder does not keep it to another user.
struct ReplaceProof {
  bool exists = false;  // there is an entry of that name
  bool folder = false;  // it is a folder (not a link to one), which no file replaces
  bool held = false;    // another program holds it open
  std::string error;    // "" when it can be replaced or does not exist, else the reason
};
ReplaceProof prove_replaceable(const BatchFolder& folder, const std::string& name);

// A second name `link` in the folder for the file `name` (a hard link), where the file system
// has them; "" or the system's message.
std::string link_entry(const BatchFolder& folder, const std::string& name, const std::string& link);

// rename_replacing, the file's own rename when a batch puts it in place, with `held` set when
// it failed for another program holding a file open.
std::string put_in_place(const BatchFolder& folder, const std::string& from, const std::string& to,
                         bool& held);

// This process's number, for names that no other live run uses.
unsigned long process_number();

// The characters that separate the folders of a path: "/" (and "\" on Windows).
bool is_path_separator(char c);

// The length of the root that `path` starts with, which names no folder to make: any run of
// "/" on POSIX; on Windows a drive ("C:", "C:\"), a lone "\", a network share
// ("\\server\share\") or their "\\?\" forms. path_root_length("C:\a\b") -> 3 on Windows.
std::size_t path_root_length(std::string_view path);

// What a path names, following links: nothing, a folder, or anything else (a file, a device).
enum class PathKind { kMissing, kFolder, kOther };
PathKind path_kind(const std::string& path);

// Makes the folder `path`, whose parent exists (mode 0777 less the umask on POSIX); returns ""
// or the system's message.
std::string make_folder(const std::string& path);

// Removes the folder `path` when it is empty; a folder that is not stays.
void remove_empty_folder(const std::string& path);

// Reads a file, a pipe or a device whole into `bytes` when it holds at most `limit` bytes
// (kRead), and in memory of at most that size whatever comes after: a longer one ends with
// kLonger and `bytes` empty, a regular file at once by its size, anything else as soon as a
// byte past the limit arrives (also a file that grows while it is read). A wait in the open (a
// named pipe with no writer) or in a read ends with kInterrupted once interrupt_noted() says
// so; kFailed and kInterrupted set `error` to the system's message.
enum class ReadEnd { kRead, kLonger, kFailed, kInterrupted };
ReadEnd read_file_within(const std::string& path, std::size_t limit, std::string& bytes,
                         std::string& error);

// True when standard error is a terminal or a console (a user watches it).
bool standard_error_is_terminal();

}  // namespace lab
