// The answer key of a class as its pass goes: a file of the output folder gets its record at
// once, in the pass's order; a student's file gets its record at the end, in the roster's
// order, with the student's name and the roster's other columns first. labgen writes it into
// the key's file, the page into its zip.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/batch_plan.h"

namespace labgen {

class ClassKey {
 public:
  ClassKey(const BatchPlan& plan, KeyFormat format);

  std::string begin() const { return writer_.begin(); }
  // The record of a file put at `student` (none: the output folder); the text to add to the
  // key now, empty for a student's file, whose record waits for finish().
  std::string add(KeyRecord record, BatchAssignment::Place student);
  // The students' records and the key's closing text.
  std::string finish(const KeyContext& context);
  // The CSV key's conventions file, for the key named `key_name`.
  std::string conventions_text(const std::string& key_name, const KeyContext& context) const {
    return writer_.conventions_text(key_name, context);
  }

 private:
  const BatchPlan& plan_;
  KeyWriter writer_;
  std::vector<std::optional<KeyRecord>> student_records_;
};

}  // namespace labgen
