// Which programs, variants and years write exactly a given file.
//
// The file's shape picks the candidates (50 rows of 6 fields: lab5gen; 30 rows of 3: lab1gen
// and lab67gen); each candidate's 65,536 variants are searched in one pass of class_run per
// year. Variant 0 is the same file in every year. lab67gen positions its stream by year +
// variant, so one pass over the sums covers every year at once: variant 7 of 2025 and
// variant 6 of 2026 are the same run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labgen/lab_kind.h"

namespace labgen {

struct WriterMatch {
  Lab lab;
  std::uint16_t variant;
  friend bool operator==(const WriterMatch&, const WriterMatch&) = default;
};

// Every lab and variant up to `highest` whose run in `year` writes exactly `bytes`, by lab
// then variant.
std::vector<WriterMatch> find_writers(std::string_view bytes, std::uint16_t year,
                                      std::uint16_t highest = 65535);

struct YearMatch {
  Lab lab;
  std::uint16_t variant;
  std::uint16_t year;  // for variant 0, the first year searched (it is every year's)
  friend bool operator==(const YearMatch&, const YearMatch&) = default;
};

// Told now and then how far the search is, from 0 to 1, and what it searches ("lab1gen
// 2019"); called on a thread of the search.
using SearchProgress = std::function<void(double done, const std::string& what)>;

// Every lab, variant up to `highest` and year from `first` to `last` whose run writes exactly
// `bytes`, by lab, then variant, then year.
std::vector<YearMatch> find_writers_in_years(std::string_view bytes, std::uint16_t first,
                                             std::uint16_t last,
                                             const SearchProgress& progress = {},
                                             std::uint16_t highest = 65535);

// Why bytes are no program's table, when they are not: the first thing that differs from what
// the programs write (rows of TAB-separated fields, each row ended by CR LF, 30 rows of 3 or
// 50 rows of 6).
struct TableProblem {
  enum class Kind {
    kNone,     // the shape of some program's table
    kEmpty,    // no bytes at all
    kNotText,  // a NUL or another control byte than TAB, CR and LF
    kLfEnds,   // a row ended by LF alone
    kNoEnd,    // the last row without its CR LF (or a CR alone)
    kRagged,   // row `row` has another number of fields than row 1 (`fields`)
    kShape,    // `rows` rows of `fields` fields, which no program writes
    kTooLong,  // longer than any program's file (kLongestDataFile)
  };
  Kind kind = Kind::kNone;
  int rows = 0;
  int fields = 0;
  int row = 0;
};
TableProblem table_problem(std::string_view bytes);

// The problem in words, for verify's report: "the file is empty" and the like.
std::string describe_problem(const TableProblem& problem);

// What verify says about `file`: the lines for standard output, whether anything writes it,
// and a hint for standard error when nothing does and another range of years may help.
struct VerifyReport {
  std::string text;
  std::string hint;
  bool found = false;
};
// `problem`, when given, is what is known of a file that was not read whole.
VerifyReport verify_report(const std::string& file, std::string_view bytes,
                           const std::vector<YearMatch>& matches, std::uint16_t first,
                           std::uint16_t last, std::optional<TableProblem> problem = {});

}  // namespace labgen
