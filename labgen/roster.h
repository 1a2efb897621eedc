// A class roster: a UTF-8 CSV with a "student" column and an optional "variant" column, one
// row per student. Each student's file goes into a folder named after the student, so a name
// must be a safe single folder name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace labgen {

struct RosterEntry {
  std::string student;                   // spaces around it dropped
  std::optional<std::uint16_t> variant;  // none: the next variant of the list or of --count
  std::size_t row = 0;                   // as a spreadsheet numbers it: the names are row 1
  // The roster's other columns (an email, an ID number), name and value, in its order: the
  // key carries them for a grade book.
  std::vector<std::pair<std::string, std::string>> columns;
};

struct Roster {
  bool ok = false;
  std::string error;  // when not ok: "row 4: the name '../x' holds a path separator"
  std::vector<RosterEntry> entries;
};

// Blank lines are skipped. Column names are matched without regard to
// case or surrounding spaces.
Roster parse_roster(std::string_view bytes);

// Why `name` cannot be a folder of its own inside the output folder, or "" when it can: empty,
// "." or "..", a leading dot (a hidden name), a path separator ('/', '\' or ':'), a control
// character, more than 100 bytes, not UTF-8, a trailing dot or space, or a Windows device name
// (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 and COM or LPT with ¹ ² ³, in any case,
// also as "con.txt"). The same
// names are refused on every system, so that a roster gives the same folders everywhere.
std::string unsafe_folder_name(std::string_view name);

}  // namespace labgen
