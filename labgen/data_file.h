// Reading the files that labgen is given — a program's data file for verify, a roster, the key
// of --unlike — in memory of a bound whatever the name leads to: a file, a pipe, a device, a
// file that grows while it is read. Anything longer than its bound is refused at once.
#pragma once

#include <cstddef>
#include <string>

namespace labgen {

// No program writes more than this: lab5gen's 50 rows of 6 integers of at most 11 characters
// ("-2147483648") with 5 TABs and CR LF each (lab1gen's 30 rows of 3 reals of at most 26
// characters come to 2,460, lab67gen's to 1,110).
inline constexpr std::size_t kLongestDataFile = 50 * (6 * 11 + 5 + 2);

// A class roster is a few kilobytes; 4 MiB holds a student for every one of the 65,536
// variants with names of 60 bytes.
inline constexpr std::size_t kLongestRoster = std::size_t{4} << 20;

// The longest key labgen writes is lab5's in JSON: 84,337,092 bytes for all 65,536 variants
// (its CSV twin 54,876,938), about 98 MB for 65,536 students of a roster with the longest
// names (1,492 bytes a record). 256 MiB leaves a clear margin above that, and holds a key of
// some 180,000 students, should a roster give variants to more students than there are.
inline constexpr std::size_t kLongestKey = std::size_t{256} << 20;

struct BoundedRead {
  enum class Outcome {
    kWhole,        // `bytes` holds the whole file
    kTooLong,      // longer than the bound: `bytes` is empty
    kFailed,       // `error` holds the system's message
    kInterrupted,  // an interrupt was noted while the open or a read waited
  };
  Outcome outcome = Outcome::kWhole;
  std::string bytes;
  std::string error;
};

// Reads `path` whole if it holds at most `limit` bytes; a wait in the open (a named pipe with
// no writer) or in a read ends when an interrupt is noted (lab::note_interrupts), and goes on
// otherwise.
BoundedRead read_bounded_file(const std::string& path, std::size_t limit);

// A program's data file: read_bounded_file with kLongestDataFile.
inline BoundedRead read_data_file(const std::string& path) {
  return read_bounded_file(path, kLongestDataFile);
}

// "4 MiB", "256 MiB", "3650 bytes": a bound as a message gives it.
std::string size_text(std::size_t bytes);

}  // namespace labgen
