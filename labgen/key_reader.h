// Reading back an answer key that labgen wrote, CSV or JSON, as a table of texts: the column
// names and, for each record, each field's text as the CSV key writes it (a number as written,
// TRUE or FALSE, NA for a value that could not be formed, a list space-separated). The lab is
// found from the key's file names or its "program".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labgen/lab_kind.h"

namespace labgen {

struct KeyTable {
  Lab lab = Lab::kLab1;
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

}  // namespace labgen
