// Reading back an answer key that labgen wrote, CSV or JSON, as a table of texts: the column
// names and, for each record, each field's text as the CSV key writes it (a number as written,
// TRUE or FALSE, NA for a value that could not be formed, a list space-separated). The lab is
// found from the key's file names or its "program". The JSON is also read a record at a time,
// for --unlike, which keeps only each file's SHA-256.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labgen/lab_kind.h"

namespace labgen {

struct KeyTable {
  Lab lab{};
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;  // each as long as `names`

  // The index of a column, or nullopt.
  std::optional<std::size_t> column(std::string_view name) const;
};

struct KeyTableRead {
  bool ok = false;
  std::string error;  // "record 3 lacks the field 'sha256'", "not an answer key that labgen wrote"
  KeyTable table;
};

// The text of a key file: JSON when it starts with '{' (after spaces), else CSV.
KeyTableRead read_key_table(std::string_view text);

// A value of a key's JSON, with its text as the CSV key writes it: a string's characters, a
// number as written, TRUE, FALSE, NA for null, a list's items space-separated, "" for an
// object.
struct KeyJsonValue {
  enum class Kind { kString, kNumber, kBoolean, kNull, kList, kObject };
  Kind kind = Kind::kNull;
  std::string text;
};

// Why a key's JSON is refused: at the place where the reader stands, or (`whole_key`) for
// what the key is, with no place ("a key of lab5gen, not of lab1gen"). Empty `what`: none.
struct KeyJsonFault {
  std::string what;
  bool whole_key = false;
};

// What is done with a key's JSON as it is read: its "program", then each record of its
// "variants" a field at a time. Each returns a fault to stop the reading.
class KeyJsonRecords {
 public:
  virtual ~KeyJsonRecords() = default;
  virtual KeyJsonFault program(const KeyJsonValue& value) = 0;
  virtual KeyJsonFault field(const std::string& name, const KeyJsonValue& value) = 0;
  // The end of a record; a fault is placed at the record's first line.
  virtual KeyJsonFault end_record() = 0;
};

struct KeyJsonRead {
  KeyJsonFault fault;
  std::size_t line = 0;      // of a placed fault, the text's first line being `first_line`
  std::size_t byte = 0;      // of a placed fault, from 1
  bool has_records = false;  // the key has its array "variants"
};

// Reads the JSON of a key strictly (one object, nested at most 32 deep, with nothing but
// white space after it), holding one value at a time, and hands its program and records to
// `records`: `{"program": "lab1gen", "variants": [{"variant": 1, ...}, ...], ...}`. Members
// other than these two, and elements of "variants" that are no object, are read and passed
// over.
KeyJsonRead read_key_json(std::string_view text, std::size_t first_line, KeyJsonRecords& records);

}  // namespace labgen
