// The two ways a run ends: a numbered run-time failure with its report, or halt_program.
//
// run_error throws RunFailure; the run frame catches it, writes
// "Runtime error NNN at UUUU:LLLL." and CR LF to standard output and exits with NNN. The place
// names where the failure was detected: UUUU is the number of the source unit (see
// kPlaceUnits in failure.cpp), LLLL the line in that unit, both in hexadecimal.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace lab {

// Failure numbers.
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorTooManyOpenFiles = 4;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorDiskFull = 101;
inline constexpr int kErrorInvalidNumber = 106;
inline constexpr int kErrorDeviceBase = 150;
inline constexpr int kErrorDivisionByZero = 200;
inline constexpr int kErrorRange = 201;
inline constexpr int kErrorFloatOverflow = 205;
inline constexpr int kErrorInvalidOperation = 207;
inline constexpr int kErrorIntegerOverflow = 215;

struct Place {
  std::uint16_t unit = 0;
  std::uint16_t line = 0;
};

Place place_of(const std::source_location& where);

struct RunFailure {
  int number;
  Place place;
};

// Ends the run with failure `number`, detected at `where`. Does not return.
[[noreturn]] void run_error(int number,
                            std::source_location where = std::source_location::current());

// "Runtime error 201 at 0003:00A7." followed by CR LF.
std::string failure_report(const RunFailure& failure);

// Writes the report to standard output and ends the process with the failure number.
[[noreturn]] void report_and_exit(const RunFailure& failure);

// Ends the process with `status` and no report.
[[noreturn]] void halt_program(int status);

}  // namespace lab
