// The answer key: one record per variant with the file's name and SHA-256, the design that the
// generator drew, and the statistics that students are asked for, computed on the values as
// written in the file. Written as CSV (conventions in leading "#" lines) or as JSON (in a
// "conventions" object).
#pragma once

#include <Eigen/Dense>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "labgen/class_run.h"
#include "labgen/command_line.h"
#include "labgen/lab_kind.h"

namespace labgen {

using KeyValue = std::variant<std::int64_t, double, bool, std::string, std::vector<std::int64_t>,
                              std::vector<double>>;

struct KeyField {
  std::string name;
  KeyValue value;
};

struct KeyRecord {
  std::vector<KeyField> fields;
  const KeyValue* find(std::string_view name) const;
};

// A group of fields and the convention by which they are computed.
struct KeyConvention {
  std::string fields;  // "r_12 t_12 p_12 r_13 ..."
  std::string text;
};

// The data of a file as written: rows x columns of the values of its fields.
Eigen::MatrixXd parse_table_text(std::string_view text, int rows, int cols);

// The record of one generated variant (outcome without failure).
KeyRecord key_record(Lab lab, std::uint16_t year, const VariantOutcome& outcome,
                     const std::string& file_name);

std::vector<KeyConvention> key_conventions(Lab lab);

// Builds the key text record by record, so that a key of 65,536 variants never sits whole in
// a list of records.
class KeyWriter {
 public:
  KeyWriter(Lab lab, std::uint16_t year, KeyFormat format);
  std::string begin() const;                    // header: conventions, column names
  std::string record(const KeyRecord& record);  // one record
  std::string end() const;                      // closing text

 private:
  Lab lab_;
  std::uint16_t year_;
  KeyFormat format_;
  bool first_ = true;
};

// The shortest text that reads back as the same double: 0.1 -> "0.1"; NaN -> "".
std::string number_text(double value);

}  // namespace labgen
