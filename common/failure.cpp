/*
 * Carries a failure from the point of detection to the process exit. run_error() reduces the
 * source location to two numbers and throws them with the failure number; report_and_exit()
 * formats what was caught, writes it and ends the process.
 */
#include "common/failure.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "common/platform/console.h"
#include "common/platform/process.h"

namespace lab {
namespace {

// Unit numbers of the report's place. Append new units; never renumber, since reports that
// users have kept refer to these numbers.
constexpr std::array<std::string_view, 17> kPlaceUnits = {
    "",                           // 0: a unit not in this table
    "common/run_frame.cpp",       // 1
    "common/text_stream.cpp",     // 2
    "common/console.cpp",         // 3
    "common/checks.h",            // 4
    "common/checks.cpp",          // 5
    "common/float48.cpp",         // 6
    "common/float48.h",           // 7
    "common/run_frame.h",         // 8
    "common/table.h",             // 9
    "lab1/generator.cpp",         // 10
    "lab5/generator.cpp",         // 11
    "lab67/generator.cpp",        // 12
    "common/normal_deviate.cpp",  // 13
    "common/real_text.cpp",       // 14
    "common/fpu.cpp",             // 15
    "lab5/generator.h",           // 16
};

}  // namespace

Place place_of(const std::source_location& where) {
  const std::string_view file = where.file_name();
  Place place;
  place.line = static_cast<std::uint16_t>(where.line());
  // Compares path endings, so the build directory does not matter: "/src/lab5/generator.cpp" gives
  // unit 11. The '/' test rejects "mylab5/generator.cpp", which stays at unit 0.
  for (std::size_t unit = 1; unit < kPlaceUnits.size(); ++unit) {
    const std::string_view name = kPlaceUnits[unit];
    if (file.size() >= name.size() && file.substr(file.size() - name.size()) == name &&
        (file.size() == name.size() || file[file.size() - name.size() - 1] == '/')) {
      place.unit = static_cast<std::uint16_t>(unit);
      break;
    }
  }
  return place;
}

// The default `where` is evaluated at the call, so the report names the caller's line, not this
// one.
void run_error(int number, std::source_location where) {
  throw RunFailure{number, place_of(where)};
}

std::string failure_report(const RunFailure& failure) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", failure.number,
                static_cast<unsigned>(failure.place.unit),
                static_cast<unsigned>(failure.place.line));
  return text;
}

void report_and_exit(const RunFailure& failure) {
  const std::string report = failure_report(failure);
  // Must come before end_process(), which does not return.
  write_console_bytes(report);
  end_process(failure.number & 0xFF);
}

// Keeps the low eight bits: 256 exits as 0.
void halt_program(int status) { end_process(status & 0xFF); }

}  // namespace lab
