// The key's text in its two forms: CSV (numbers as text, lists space-separated in one field)
// and JSON (numbers, lists as arrays, the conventions inside).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/csv_text.h"
#include "labgen/json_text.h"

namespace labgen {
namespace {

// Spells out what number_text would give as an empty text, so that a value that could not be
// formed is still seen in its column.
std::string csv_number(double value) {
  if (std::isnan(value)) return "NA";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  return number_text(value);
}

// JSON has no number for NaN or an infinity, so all of them become null and an infinity loses its
// sign here.
std::string json_number(double value) { return std::isfinite(value) ? number_text(value) : "null"; }

// A list of factors as names that no reader takes for a number, the same in CSV and JSON:
// {2, 5} -> "X2 X5", {} -> "none".
std::string factor_names(const std::vector<std::int64_t>& factors) {
  if (factors.empty()) return "none";
  std::string out;
  for (std::size_t i = 0; i < factors.size(); ++i) {
    out += std::string(i ? " X" : "X") + std::to_string(factors[i]);
  }
  return out;
}

// CSV: numbers as text, lists as space-separated values in one field.
std::string csv_value(const KeyValue& value) {
  // The overload is chosen by the type held, so a true value is written TRUE and not 1.
  struct Visitor {
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return csv_number(v); }
    std::string operator()(bool v) const { return v ? "TRUE" : "FALSE"; }
    std::string operator()(const std::string& v) const { return csv_field(v); }
    std::string operator()(const std::vector<std::int64_t>& v) const { return factor_names(v); }
    // {0.5, NaN} gives "0.5 NA". Such a list holds no comma or quote, so it needs no quoting as a
    // CSV field.
    std::string operator()(const std::vector<double>& v) const {
      std::string out;
      for (std::size_t i = 0; i < v.size(); ++i)
        out += std::string(i ? " " : "") + csv_number(v[i]);
      return out;
    }
  };
  return std::visit(Visitor{}, value);
}

// A list of integers is written as one string of names, "X2 X5", and only a list of doubles as an
// array: {0.5, NaN} gives [0.5, null], and an empty one [].
std::string json_value(const KeyValue& value) {
  struct Visitor {
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return json_number(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const std::string& v) const { return json_string(v); }
    std::string operator()(const std::vector<std::int64_t>& v) const {
      return json_string(factor_names(v));
    }
    std::string operator()(const std::vector<double>& v) const {
      std::string out = "[";
      for (std::size_t i = 0; i < v.size(); ++i)
        out += std::string(i ? ", " : "") + json_number(v[i]);
      return out + "]";
    }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace

std::string number_text(double value) {
  if (!std::isfinite(value)) return "";
  char text[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // with a point in any locale: 0.1 gives "0.1" and 100000 gives "1e+05". The longest double takes
  // 24 characters, so the buffer is enough. No terminator is written, hence the end taken from
  // result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Roster columns are renamed here, once, so that the heading and the conventions written by
// begin() use the same names.
KeyWriter::KeyWriter(Lab lab, std::uint16_t year, KeyFormat format, bool with_student,
                     std::vector<std::string> roster_columns)
    : lab_(lab), year_(year), format_(format), with_student_(with_student) {
  const std::vector<std::string> fields = key_field_names(lab);
  for (std::string& name : roster_columns) {
    // A name is taken if it is "student", a field of the lab's key or an earlier roster column.
    // With "year", "group", "group" the columns become "roster_year", "group", "roster_group". The
    // test must come before the name is moved from.
    const bool taken =
        name == "student" || std::find(fields.begin(), fields.end(), name) != fields.end() ||
        std::find(roster_columns_.begin(), roster_columns_.end(), name) != roster_columns_.end();
    roster_columns_.push_back(taken ? "roster_" + name : std::move(name));
  }
}

// Comes before any record. The JSON form ends inside the open array "variants", which end()
// closes.
std::string KeyWriter::begin() const {
  const LabInfo& info = lab_info(lab_);
  std::string text;
  if (format_ == KeyFormat::kCsv) {
    // The column names stand first even when no record follows, so that every key loads.
    std::vector<std::string> names = key_field_names(lab_);
    if (with_student_) {
      // Both insertions go to the front, so "student" must be inserted last to stand first:
      // student, the roster's columns, then the lab's fields.
      names.insert(names.begin(), roster_columns_.begin(), roster_columns_.end());
      names.insert(names.begin(), "student");
    }
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
    text += "\n";
  } else {
    text += "{\n  \"program\": " + json_string(info.program) +
            ",\n  \"year\": " + std::to_string(year_) + ",\n  \"conventions\": {";
    const std::vector<KeyConvention> conventions = key_conventions(lab_);
    for (std::size_t i = 0; i < conventions.size(); ++i) {
      text += (i ? ",\n    " : "\n    ") + json_string(conventions[i].fields) + ": " +
              json_string(conventions[i].text);
    }
    if (with_student_) {
      // Each entry added here begins with a comma, which relies on at least one convention of the
      // lab standing before it.
      text += ",\n    \"student\": " +
              json_string(
                  "the student of the roster who gets this file, in the folder of "
                  "that name");
      for (const std::string& column : roster_columns_) {
        text += ",\n    " + json_string(column) + ": " +
                json_string("a column of the roster, as it gives it");
      }
    }
    text += "\n  },\n  \"variants\": [";
  }
  return text;
}

std::string KeyWriter::record(const KeyRecord& record) {
  std::string text;
  if (format_ == KeyFormat::kCsv) {
    // CSV values go out by position and their names are not looked at, so the record's fields must
    // stand in the order of the heading from begin(), student and roster columns included.
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      text += std::string(i ? "," : "") + csv_value(record.fields[i].value);
    }
    text += "\n";
  } else {
    // The comma goes in front of a record, because it is not known here whether another will
    // follow.
    text += first_ ? "\n    {" : ",\n    {";
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      text += std::string(i ? ", " : "") + json_string(record.fields[i].name) + ": " +
              json_value(record.fields[i].value);
    }
    text += "}";
  }
  // Also read by end(), to tell whether any record was written, so it is cleared only after the
  // separator above has been chosen.
  first_ = false;
  return text;
}

// Comes last, once. A CSV key has nothing to close. In JSON, a key with no records closes its
// array on the same line, as "variants": [], and one with records on a line of its own.
std::string KeyWriter::end(const KeyContext& context) const {
  if (format_ == KeyFormat::kCsv) return {};
  std::string text = first_ ? "]" : "\n  ]";
  // The list of variants left out is written only together with the sources; with no source,
  // neither member appears, whatever left_out holds.
  if (!context.unlike.empty()) {
    text += ",\n  \"unlike\": [";
    for (std::size_t i = 0; i < context.unlike.size(); ++i) {
      text += std::string(i ? ", " : "") + "{\"source\": " + json_string(context.unlike[i].source) +
              ", \"files\": " + std::to_string(context.unlike[i].files) + "}";
    }
    text += "],\n  \"left_out\": [";
    for (std::size_t i = 0; i < context.left_out.size(); ++i) {
      text += std::string(i ? ", " : "") + std::to_string(context.left_out[i]);
    }
    text += "]";
  }
  return text + "\n}\n";
}

}  // namespace labgen
