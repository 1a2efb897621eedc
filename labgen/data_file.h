// Reading a file that may be a program's data file, in constant memory whatever it is: a file,
// a pipe, a device, a file that grows while it is read.
//
// No program writes more than kLongestDataFile bytes: lab5gen's 50 rows of 6 integers of at
// most 11 characters ("-2147483648") with 5 TABs and CR LF each (lab1gen's 30 rows of 3 reals
// of at most 26 characters come to 2,460, lab67gen's to 1,110). A read stops one byte past it.
#pragma once

#include <cstddef>
#include <string>

namespace labgen {

inline constexpr std::size_t kLongestDataFile = 50 * (6 * 11 + 5 + 2);

struct DataFileRead {
  enum class Outcome {
    kWhole,        // `bytes` holds the whole file
    kTooLong,      // longer than kLongestDataFile: no program's file
    kFailed,       // `error` holds the system's message
    kInterrupted,  // an interrupt was noted while the open or a read waited
  };
  Outcome outcome = Outcome::kWhole;
  std::string bytes;
  std::string error;
};

// Reads `path`; a wait in the open (a named pipe with no writer) or in a read ends when an
// interrupt is noted (lab::note_interrupts), and goes on otherwise.
DataFileRead read_data_file(const std::string& path);

}  // namespace labgen
