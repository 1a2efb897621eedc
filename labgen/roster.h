// A class roster as a spreadsheet saves it: a CSV with a column of students' names and an
// optional column of variants, one row per student, in UTF-8 (with or without a byte order
// mark), UTF-16 by its byte order mark, or else Windows-1251. Each student's file goes into a
// folder named after the student; the name becomes a folder that every system makes the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace labgen {

struct RosterEntry {
  std::string student;                   // as written, spaces around it dropped
  std::optional<std::uint16_t> variant;  // none: the next variant of the list or of --count
  std::size_t row = 0;                   // as a spreadsheet numbers it: the names are row 1
  // The roster's other columns (an email, an ID number), name and value, in its order: the
  // key carries them for a grade book.
  std::vector<std::pair<std::string, std::string>> columns;
  std::string folder;  // the student's folder (student_folder_name)
};

struct Roster {
  bool ok = false;
  std::string error;  // when not ok: "row 4: the name '../x' cannot be a folder: it holds..."
  bool windows_1251 = false;  // not UTF-8 or UTF-16: read as Windows-1251 (Cyrillic)
  // A roster of one column whose first line is no known header: that line is taken as the
  // column's name, and the teacher is told, since it might be a student.
  std::string unknown_header;
  std::vector<RosterEntry> entries;
};

// The column of names is the one headed (in any case, spaces around it dropped) student,
// студент, full name, фио, ф.и.о., фамилия и.о., name or фамилия, the first of these that the
// roster has; a roster of one column is that column. The variants are under variant or
// вариант. Blank lines are skipped. Two names that would be one folder are refused with both
// rows.
Roster parse_roster(std::string_view bytes);

// Text as a spreadsheet saves it, in UTF-8: UTF-8 with or without its byte order mark, UTF-16
// by its mark, else Windows-1251 (and `windows_1251` set); `error` says why it has no text.
std::string spreadsheet_text(std::string_view bytes, bool& windows_1251, std::string& error);

// The folder of a student's name, or why it can be none.
struct StudentFolder {
  std::string folder;   // when `refusal` is empty
  std::string refusal;  // "it holds a path separator"
};

// The name NFC-composed, with < > : " | ? * each replaced by '_' and the dots and spaces at its
// end dropped (Windows drops them): "Иванов И.И." -> "Иванов И.И", "Anna?" -> "Anna_". Refused
// on every system, so that a roster gives the same folders everywhere: an empty name, more than
// 100 bytes, not UTF-8, a control, format or separator character (U+0000 to U+001F, U+0085,
// U+200B, U+202E, U+2028...), a path separator ('/', '\'), a leading dot, and a Windows
// device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 and COM or LPT with ¹ ² ³, in any
// case, also with an extension as "con.txt").
StudentFolder student_folder_name(std::string_view name);

// The form in which two folder names are one folder on a system that ignores case or composes
// characters: "Иванов" and "иванов" are one.
std::string folder_identity(std::string_view folder);

// The first student whose folder would be one folder with a file named `file_name` beside the
// students' folders ("key.csv" and a student "KEY.csv"); none when there is no such student.
const RosterEntry* student_named_as(const std::vector<RosterEntry>& students,
                                    std::string_view file_name);

}  // namespace labgen
