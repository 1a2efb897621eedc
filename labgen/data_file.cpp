#include "labgen/data_file.h"

#include "common/platform/folders.h"

namespace labgen {

DataFileRead read_data_file(const std::string& path) {
  using Outcome = DataFileRead::Outcome;
  DataFileRead read;
  switch (lab::read_file_start(path, kLongestDataFile + 1, read.bytes, read.error)) {
    case lab::ReadEnd::kRead:
      if (read.bytes.size() > kLongestDataFile) {
        read.outcome = Outcome::kTooLong;
        read.bytes.clear();
      }
      break;
    case lab::ReadEnd::kFailed:
      read.outcome = Outcome::kFailed;
      break;
    case lab::ReadEnd::kInterrupted:
      read.outcome = Outcome::kInterrupted;
      break;
  }
  return read;
}

}  // namespace labgen
