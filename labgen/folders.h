// Making the folders that a batch writes into, as `mkdir -p` makes them, taking back the ones
// it made when the batch fails, and the students' folders of a class.
#pragma once

#include <string>
#include <vector>

#include "labgen/command_line.h"
#include "labgen/output_batch.h"
#include "labgen/roster.h"

namespace labgen {

class FolderMaker {
 public:
  FolderMaker() = default;
  FolderMaker(const FolderMaker&) = delete;
  FolderMaker& operator=(const FolderMaker&) = delete;
  // Removes the folders that it made, newest first, unless keep() was called; a folder that is
  // no longer empty stays, and so does one whose lock another run holds (that run made it its
  // own in the meantime).
  ~FolderMaker();

  // Makes `path` and every missing folder on the way to it. Throws OutputError when a part of
  // the path exists and is not a folder ("cannot make the folder 'a/b/c': 'a/b' is a file") or
  // a folder cannot be made.
  void make(const std::string& path);

  // A folder made otherwise, to be taken back as those of make() are.
  void note_made(const std::string& path) { made_.push_back(path); }

  // The batch is committed: the folders stay.
  void keep() { made_.clear(); }

 private:
  std::vector<std::string> made_;
};

// Makes `path` (FolderMaker::make) and adds it to the batch; made again when a run that made it
// too and failed removed it before this one held its lock.
int add_made_folder(FolderMaker& maker, OutputBatch& batch, const std::string& path);

// Adds each student's folder inside the batch's folder `output`, made where it is missing, in
// the order of the roster. Throws OutputError, before anything is written, when a folder is a
// link or no folder ("row 3: 'class/Anna' is a link, not a folder of its own") or when two
// rows reach one folder on the disk ("rows 1 and 2: 'Anna' and 'Boris' are one folder...").
std::vector<int> add_student_folders(OutputBatch& batch, FolderMaker& maker, int output,
                                     const std::vector<RosterEntry>& students);

// Why a student's folder would take the name of the key (or of the file beside it) when the key
// is written into the output folder, or "": "row 4: the name 'key.csv' is that of the key in
// 'class'; write the key elsewhere or under another name".
std::string key_name_clash(const GenerateRequest& request,
                           const std::vector<RosterEntry>& students);

}  // namespace labgen
