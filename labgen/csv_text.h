// Reading the CSV files that teachers hand to labgen (a roster, a key of an earlier class): the
// common dialect of spreadsheets, fields separated by commas (or by semicolons when the first
// line has none), records ended by LF or CR LF, a field in double quotes holding commas, line
// ends and doubled quotes. A UTF-8 byte order mark at the start is dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace labgen {

// A blank line, or one of separators alone (",,"), is an empty record.
using CsvRecord = std::vector<std::string>;

struct CsvText {
  bool ok = false;
  std::string error;  // when not ok: "record 4: a quoted field is not closed"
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
