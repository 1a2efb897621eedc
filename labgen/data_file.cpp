/*
 * Reads a file up to a bound through the platform layer, turning its result into a BoundedRead,
 * and words such bounds for messages.
 */
#include "labgen/data_file.h"

#include "labgen/messages.h"
#include "labgen/platform/folders.h"

namespace labgen {

BoundedRead read_bounded_file(const std::string& path, std::size_t limit) {
  using Outcome = BoundedRead::Outcome;
  BoundedRead read;
  switch (lab::read_file_within(path, limit, read.bytes, read.error)) {
    case lab::ReadEnd::kRead: break;
    case lab::ReadEnd::kLonger: read.outcome = Outcome::kTooLong; break;
    case lab::ReadEnd::kFailed: read.outcome = Outcome::kFailed; break;
    case lab::ReadEnd::kInterrupted: read.outcome = Outcome::kInterrupted; break;
  }
  return read;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Only whole multiples take the larger unit, so nothing is rounded: 4194304 gives "4 MiB",
  // 1572864 stays in bytes.
  if (bytes >= kMiB && bytes % kMiB == 0) return tr("{1} MiB", bytes / kMiB);
  return tr_n("{1} byte", "{1} bytes", bytes, bytes);
}

}  // namespace labgen
