// Reading the CSV files that teachers hand to labgen (a roster, a key of an earlier class) in
// the dialect that spreadsheets write: fields separated by commas, semicolons or TABs (whichever
// the first line holds most of, commas when it holds none), records ended by LF, CR LF or a CR
// alone, a field in double quotes holding separators, line ends and doubled quotes, with spaces
// allowed around the quotes (`3, "Ivanov, Ivan"`). A UTF-8 byte order mark at the start is
// dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace labgen {

// A blank line, or one of separators alone (",,"), is an empty record.
using CsvRecord = std::vector<std::string>;

// Hands out the records of a text one at a time, holding one record at a time.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text);

  // Reads the next record into `record`; false at the end of the text or on a fault, which
  // fault() then names, in the record number().
  bool next(CsvRecord& record);

  // A record of more than `most` fields is a fault (kTooManyFields), found before the fields
  // past it are held.
  void limit_fields(std::size_t most) { most_fields_ = most; }
  std::size_t most_fields() const { return most_fields_; }

  enum class Fault { kNone, kOpenQuote, kTooManyFields };
  Fault fault() const { return fault_; }
  // The fault in English, for tests and tools: "record 4: a quoted field is not closed", ""
  // when there is none. Rosters and keys name their faults in their own terms.
  std::string error() const;

  std::size_t number() const { return number_; }  // of the last record read, from 1
  char separator() const { return separator_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
  std::size_t most_fields_;
  char separator_ = ',';
  Fault fault_ = Fault::kNone;
};

// The most fields that a record may have before the reader is told otherwise: more than any
// roster or key has columns.
inline constexpr std::size_t kMostCsvFields = 1000;

struct CsvText {
  bool ok = false;
  std::string error;               // when not ok: "record 4: a quoted field is not closed"
  std::vector<CsvRecord> records;  // the first is the line of column names
};

// "a,b\n1,\"x, y\"\n" -> {{"a", "b"}, {"1", "x, y"}}.
CsvText parse_csv(std::string_view text);

// Hands each record to `take` in turn, with its number from 1, holding one record at a time;
// stops when `take` returns false. Returns "" or why the text is no CSV ("record 4: a quoted
// field is not closed", found at the end: the records before it have been handed on).
std::string for_each_csv_record(std::string_view text,
                                const std::function<bool(CsvRecord&, std::size_t)>& take);

// Writing: a field as it goes into a comma-separated line, in double quotes (with its quotes
// doubled) when it holds a comma, a quote or a line end: "x, y" -> "\"x, y\"".
std::string csv_field(std::string_view text);

}  // namespace labgen
