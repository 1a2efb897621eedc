// Plain words for the user beside the numbered report, and the two arguments a program answers.
//
// After a failure report the run frame adds one line on standard error that says what went
// wrong and what to do, in Russian like the prompt and in the console's character set:
//   106, 201 while the variant is read  the variant must be a whole number from 0 to 65535
//   215 when year + variant is too big  the highest variant of this year, 65535 - year
//   3, 4, 5, 101, 150..181 on the file  the file, by name, cannot be written here, and why
// Other failures (faults inside a generator) get no line: the student cannot act on them.
// Standard output and the exit status are those of the report alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/failure.h"

namespace lab {

// What a run has reached, noted by the run frame as it goes.
struct RunProgress {
  std::string file_name;              // set once the variant is read and checked
  std::optional<std::uint16_t> year;  // set when the year is read
  bool generator_called = false;      // set before the first generator call
};

// The advice for `failure` at `progress`, as UTF-8 text without a line end; empty when there is
// none. advice_text({215, ...}, {"Lab_6-763.txt", 2026, false}) names 63509.
std::string advice_text(const RunFailure& failure, const RunProgress& progress);

// Writes the report on standard output, the advice line on standard error, and ends the
// process with the failure number.
[[noreturn]] void report_advise_and_exit(const RunFailure& failure, const RunProgress& progress);

// After the file is written: when standard error is a console, one line there in Russian and the
// console's character set, "Файл Lab_5_12.txt записан в папку /home/...". Nothing otherwise.
void note_file_written(std::string_view file_name);

// UTF-8 text of Cyrillic letters and ASCII converted to CP866 (any other character gives '?').
std::string utf8_to_cp866(std::string_view utf8);

// When an argument is "--help" or "--version" (the first such one decides), prints the usage or
// the version on standard output and ends the process with 0 (1 if it could not be written).
// Any other argument is ignored. `program` is the program's name, `file_prefix` its file's.
void answer_help_or_version(int argc, char** argv, std::string_view program,
                            std::string_view file_prefix);

}  // namespace lab
