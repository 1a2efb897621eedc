// Grading what students handed in against the answer key:
//
//   labgen grade --key KEY ANSWERS.csv [-o GRADES.csv] [--tolerance FIELD=REL]...
//                [--points FIELD=N]...
//
// ANSWERS holds one row per student: a "student" or "variant" column (or both) matched to the
// key, and any of the key's fields as columns, headed by the key's name or its Russian name.
// A number is right when the key's value, rounded or cut to the digits the student wrote (two
// significant digits at least), gives the student's number, or when it lies within the
// field's --tolerance of the key's value, relative. Numbers may have a decimal point or comma;
// verdicts read TRUE/FALSE, да/нет, yes/no, 1/0; lists of factors as any numbers or names with
// numbers ("X2 X5", "2; 5"), compared as sets.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "labgen/key_reader.h"

namespace labgen {

// A rule for the fields whose name matches `pattern` ('*' stands for any text): "c2_*=0.01".
struct FieldSetting {
  std::string pattern;
  double value = 0;
};

struct GradeRequest {
  std::string key_path;
  std::string answers_path;
  std::optional<std::string> output;  // GRADES.csv; none: standard output, no grade book
  std::vector<FieldSetting> tolerances;
  std::vector<FieldSetting> points;
};

struct GradeReport {
  bool ok = false;
  std::string error;      // bad input: "row 5, column 1 (student): ..."
  std::string grades;     // the CSV of every answer, the key's value and its points
  std::string gradebook;  // the CSV for a grade book: student, roster columns, grade
  std::string summary;    // for standard error
};

// Grades the text of ANSWERS against a key read back (labgen/key_reader.h). `separator` of
// the CSV written is that of ANSWERS.
GradeReport grade_answers(const KeyTable& key, std::string_view answers,
                          const std::vector<FieldSetting>& tolerances,
                          const std::vector<FieldSetting>& points);

// Whether the answer `text` agrees with the key's number `key` (as the key writes it) to the
// digits written, two significant at least: ("0.0123", "0.012389") and ("0,0124", "0.012389")
// -> true; ("0.01", "0.012389") -> false. Not a number: false.
bool agrees_to_digits(std::string_view text, std::string_view key);

// labgen grade's command line (`args` after "grade") and its run: files read, the grades
// written (nothing when the input is bad), the summary on `err`; the exit status.
int run_grade(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace labgen
