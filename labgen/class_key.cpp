/*
 * Builds the text of a class's answer key, passing a record without a student straight to the
 * writer and holding a student's record in its roster slot until finish().
 */
#include "labgen/class_key.h"

#include <utility>

namespace labgen {
namespace {

// The names of the roster's own columns, which every entry has alike.
std::vector<std::string> roster_column_names(const BatchPlan& plan) {
  std::vector<std::string> names;
  if (!plan.students.empty()) {
    for (const auto& column : plan.students.front().columns) names.push_back(column.first);
  }
  return names;
}

}  // namespace

// The plan is kept by reference and must outlive this object.
ClassKey::ClassKey(const BatchPlan& plan, KeyFormat format)
    : plan_(plan),
      writer_(plan.lab, plan.year, format, plan.with_roster, roster_column_names(plan)),
      student_records_(plan.students.size()) {}

std::string ClassKey::add(KeyRecord record, BatchAssignment::Place student) {
  if (!student) return writer_.record(record);
  const RosterEntry& entry = plan_.students[*student];
  std::vector<KeyField> roster_fields{{"student", entry.student}};
  for (std::size_t i = 0; i < entry.columns.size(); ++i) {
    // Names and values are matched by position.
    roster_fields.push_back({writer_.roster_columns()[i], entry.columns[i].second});
  }
  record.fields.insert(record.fields.begin(), roster_fields.begin(), roster_fields.end());
  // A second record for the same student replaces the first.
  student_records_[*student] = std::move(record);
  return "";
}

std::string ClassKey::finish(const KeyContext& context) {
  std::string text;
  for (const auto& record : student_records_) {
    // A student who never got a record is skipped.
    if (record) text += writer_.record(*record);
  }
  return text + writer_.end(context);
}

}  // namespace labgen
