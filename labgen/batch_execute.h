// The second step of a class batch: the plan carried out. The class pass runs, each variant's
// file goes where the plan's rules put it, the key is built record by record, and the whole
// batch is committed, or nothing of it is left when anything fails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "labgen/batch_plan.h"
#include "labgen/folders.h"
#include "labgen/output_batch.h"

namespace labgen {

struct BatchOutcome {
  enum class End {
    kWritten,          // committed: every file and the key are in place
    kShortOfVariants,  // the pool could not be filled; nothing was written
    kNameClash,        // two taken variants share a file name; nothing was written
    kOutputError,      // a file operation failed; nothing was written
    kFolderRefused,    // a student's folder is a link or another's; nothing was written
    kInterrupted,      // an interrupt stopped the pass; nothing was written
  };
  End end = End::kWritten;
  std::string error;      // kNameClash, kOutputError, kFolderRefused: the message
  std::size_t taken = 0;  // pool variants taken
  VariantSet left_out;    // pool variants left out for equalling a file of --unlike
  std::vector<FailedRun> failed;
};

// Makes the plan's folders with `folders` and writes the batch through `batch`. A batch that
// does not end kWritten is not committed: destroying `batch`, then `folders`, takes back its
// temporary files and the folders made for it.
BatchOutcome execute(const BatchPlan& plan, FolderMaker& folders, OutputBatch& batch);

}  // namespace labgen
