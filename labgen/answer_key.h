// The answer key: one record per variant with the file's name and SHA-256, the design that the
// generator drew, and the statistics that students are asked for, computed on the values as
// written in the file. Written as a plain CSV (one line of column names, then one row per
// record; its conventions go to a text file beside it) or as JSON (with a "conventions"
// object).
//
// The key is a library of its own (labgen_key) that reads and writes nothing: it turns a
// generated variant into a record and records into text, and the caller puts the text where
// it belongs. Its linear algebra stays inside its sources.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/key_fields.h"
#include "labgen/class_run.h"
#include "labgen/key_format.h"
#include "labgen/lab_kind.h"
#include "labgen/variant_list.h"

namespace labgen {

// A field's value and a named field, as each lab's folder fills them (common/key_fields.h).
using KeyValue = lab::KeyValue;
using KeyField = lab::KeyField;

struct KeyRecord {
  std::vector<KeyField> fields;
  const KeyValue* find(std::string_view name) const;
};

// A group of fields and the convention by which they are computed.
struct KeyConvention {
  std::string fields;  // "r_12 t_12 p_12 r_13 ..."
  std::string text;
};

// The record of one generated variant (outcome without failure).
KeyRecord key_record(Lab lab, std::uint16_t year, const VariantOutcome& outcome,
                     const std::string& file_name);

std::vector<KeyConvention> key_conventions(Lab lab);

// What the key library reads of a lab's key besides its fields: its conventions, its fields'
// names for people (labgen/field_names.h), the task of a quiz question in Russian and English,
// and the factors a quiz asks about (their list field and their columns' names; none for a lab
// without one).
struct LabKeyTexts {
  std::span<const lab::KeyConventionText> conventions;
  std::span<const lab::KeyFieldName> names;
  std::string_view task_russian;
  std::string_view task_english;
  std::string_view factors_field;
  std::span<const std::string_view> factor_names;
};
LabKeyTexts lab_key_texts(Lab lab);

// The column names of a lab's records, in their order: "variant", "year", "file", ...
std::vector<std::string> key_field_names(Lab lab);

// A set of files that a batch was told to be unlike, as the key records it.
struct KeyExclusion {
  std::string source;  // as given: "2025:1-30", "old/key.csv"
  std::size_t files;   // how many distinct files it holds
};

// What the key says besides its records.
struct KeyContext {
  bool with_student = false;         // a "student" column comes first
  std::vector<KeyExclusion> unlike;  // --unlike, in command-line order
  VariantSet left_out;               // the variants left out for equalling one of them
};

// The name of the CSV key's conventions file: "key.csv" -> "key.conventions.txt",
// "KEY.CSV" -> "KEY.conventions.txt".
std::string conventions_file_name(const std::string& key_name);

// Builds the key text record by record, so that a key of 65,536 variants never sits whole in
// a list of records.
class KeyWriter {
 public:
  // `roster_columns`: the roster's other columns, after "student" (labgen/roster.h); one
  // that has the name of a field of the key is named "roster_" + its name.
  KeyWriter(Lab lab, std::uint16_t year, KeyFormat format, bool with_student = false,
            std::vector<std::string> roster_columns = {});
  // The key's names of the roster's columns: {"email", "year"} -> {"email", "roster_year"}.
  const std::vector<std::string>& roster_columns() const { return roster_columns_; }
  std::string begin() const;                    // CSV: the column names; JSON: up to the records
  std::string record(const KeyRecord& record);  // one record
  std::string end(const KeyContext& context = {}) const;  // closing text

  // The CSV key's conventions file: what the key is, how to read it, what each column holds
  // and what was left out; `key_name` is the CSV file's name.
  std::string conventions_text(const std::string& key_name, const KeyContext& context) const;

 private:
  Lab lab_;
  std::uint16_t year_;
  KeyFormat format_;
  bool with_student_;
  std::vector<std::string> roster_columns_;
  bool first_ = true;
};

// The shortest text that reads back as the same double: 0.1 -> "0.1"; NaN -> "".
std::string number_text(double value);

}  // namespace labgen
