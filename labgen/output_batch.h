// Writing a batch of files that is whole or not at all: no file is ever seen half-written, and
// a batch that fails leaves the old files and the old key as they were.
//
// Each file is written under a hidden temporary name (".labgen-PID-N.tmp") in its own target
// folder, created new (never over an existing file) with the ordinary permissions that the
// programs give theirs. commit() first proves that every existing file it is to replace can be
// replaced (none held open by another program, none that the system keeps from change), then
// flushes the data of every file to the disk once, and renames the files onto their names in
// the order they were finished (so a key, finished after the files it describes, is renamed
// after them), without a flush between them; then it flushes each folder. A rename replaces an
// existing file, or a link itself, at once; the old file is kept under a temporary name (a
// second link to it, where the file system has them) until the batch ends, so that when a
// rename still fails, every file already renamed is put back as it was. A batch destroyed
// before commit() removes every temporary file it made.
//
// A batch holds an exclusive lock on each of its folders from add_folder() to its end, so that
// two runs never write into one folder at once: the second is refused at once with FolderBusy.
// Holding the lock also proves that every temporary file of this naming in the folder belongs
// to a run that has ended (killed before it could remove them): add_folder() removes those. On
// a file system without locks the batch goes on unlocked and removes none. The students'
// folders of a class (add_subfolder) hold no descriptor each, so that a class of any size fits
// the limit of open files: the class folder's lock covers them, and a mark on the class
// folder tells other runs that it is a class. Each student's folder is locked for a moment when
// it is added, to find that no run writes into it and to remove what killed runs left there;
// and a run that locks a folder checks that the folder around it bears no other run's class
// mark (this one may be a student's folder of that class). Names are single path components: a
// target name never contains a path separator. The system calls are those of the folder facility
// beside it (labgen/platform/folders.h).
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "labgen/platform/folders.h"
#include "labgen/split_path.h"

namespace labgen {

// A file operation that failed, with its message for the user:
// "cannot write 'out/Lab_1_07.txt': No space left on device".
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another run holds the lock of a folder of this batch.
class FolderBusy : public OutputError {
 public:
  using OutputError::OutputError;
};

// A folder that the batch refuses to write into, found before anything was written: a
// student's folder that is a link or that another row reaches too.
class FolderRefused : public OutputError {
 public:
  using OutputError::OutputError;
};

// The folder was removed (by a run that made it and failed) between its opening and its lock:
// make it again.
class FolderGone : public OutputError {
 public:
  using OutputError::OutputError;
};

class OutputBatch {
 public:
  // A file being written; append() as often as needed, then finish().
  class PendingFile {
   public:
    void append(std::string_view bytes);
    void finish();

   private:
    friend class OutputBatch;
    void flush();
    OutputBatch* batch_ = nullptr;
    int folder_ = -1;  // index into folders_
    std::string temp_name_;
    std::string name_;
    lab::FileHandle file_ = lab::kNoFile;
    std::string buffer_;
    bool committed_ = false;  // renamed onto its name
    bool replaces_ = false;   // an old file of its name was there at commit()
    // The old file's temporary name while the batch may still put it back, and how it got it.
    enum class Kept { kNone, kLinked, kMoved };
    Kept kept_ = Kept::kNone;
    std::string old_name_;
  };

  OutputBatch() = default;
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;
  ~OutputBatch();

  // Opens an existing folder for the batch, locks it, removes the temporary files that ended
  // runs left in it, and returns its index. OutputError when it is not a folder that can be
  // opened, FolderBusy when another run holds its lock. A folder already in the batch under
  // another path keeps the lock and the clean-up of its first entry.
  int add_folder(const std::string& path);

  // Adds the folder `name` (a single name) inside the folder `parent` of the batch, making it
  // when it is missing (`how` says kMade then), never through a link: -1 when `name` is a link
  // or no folder (`how` says which). A folder already in the batch gives its index. Throws
  // FolderBusy when a run writes into it, OutputError when it cannot be opened or made.
  int add_subfolder(int parent, const std::string& name, lab::SubfolderOpen& how);

  // The path of a folder of the batch, and what it is on its disk.
  const std::string& folder_path(int folder) const;
  bool same_folder(int folder, std::uint64_t device, std::uint64_t inode) const;
  // The folder that holds the files of `folder`, with its open handle.
  const lab::BatchFolder& holder(int folder) const;

  // Throws OutputError when `name` in the folder exists and is a folder (it could not be
  // replaced); checked before anything is written.
  void check_replaceable(int folder, const std::string& name) const;

  // Starts a file that commit() will name `name` in `folder`.
  PendingFile& create(int folder, const std::string& name);

  // Writes a whole file.
  void add(int folder, const std::string& name, std::string_view bytes);

  // Finishes the files still open, in the order they were created, proves that every file it
  // replaces can be replaced, then renames every file onto its name in the order they were
  // finished. On a failure (OutputError, whose message names the file and, when another
  // program holds it open, says to close that program) every file renamed before is put back:
  // the old file where there was one, no file where there was none.
  void commit();

  // The hidden file that holds a folder's lock where the lock needs a file (Windows).
  static constexpr const char* kLockName = ".labgen.lock";
  // The hidden file of the class mark where a mark needs a file (Windows).
  static constexpr const char* kClassMarkName = ".labgen.class.lock";

  // Whether `name` is of the form of this batch's temporary files: ".labgen-" digits "-"
  // digits ".tmp".
  static bool is_temporary_name(std::string_view name);

 private:
  struct Folder {
    lab::BatchFolder open;    // a subfolder's handle is closed once it was checked
    bool first_entry = true;  // false when an earlier entry is the same folder
    bool marked = false;      // holds subfolders: marked as a class (lab::mark_class_folder)
    int parent = -1;          // a subfolder's: the folder that holds it, ...
    std::string prefix;       // ... and the subfolder's name and a separator ("Anna/")
  };
  std::string shown(int folder, const std::string& name) const;
  std::string inside(int folder, const std::string& name) const;
  int known_folder(std::uint64_t device, std::uint64_t inode) const;
  void check_outer_folder(const Folder& folder) const;
  void lock_and_clean(Folder& folder);
  std::string temporary_name(int folder);
  void prove_replaceable();
  void flush_finished_files() const;
  void put_in_place(PendingFile& file);
  void put_back(std::size_t placed) noexcept;
  void remove_temporaries() noexcept;

  std::vector<Folder> folders_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> first_of_identity_;  // device, inode
  std::vector<std::unique_ptr<PendingFile>> files_;
  std::vector<PendingFile*> finished_;  // in the order finish() completed them
  unsigned counter_ = 0;
};

}  // namespace labgen
