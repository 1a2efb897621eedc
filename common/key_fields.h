// What a lab tells of its answer key: the fields of a variant's record, each named and filled
// from what the generator drew (its trace) or from a statistic of the table as written; the
// conventions text of each group of fields; and the task of a quiz question. Each lab's folder
// describes its key in labN/key_fields.cpp (lab1/key_fields.h: lab_key); labgen's key library
// computes the statistics (KeyFigures) and writes the records, the conventions and the quiz.
//
// Only the key library calls lab_key: the programs and the students' page link none of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace lab {

using KeyValue = std::variant<std::int64_t, double, bool, std::string, std::vector<std::int64_t>,
                              std::vector<double>>;

struct KeyField {
  std::string name;
  KeyValue value;
};

// The fields of a record, in the order the key writes them.
class KeyFieldList {
 public:
  void add(std::string name, KeyValue value) {
    fields_.push_back({std::move(name), std::move(value)});
  }
  void add_whole(std::string name, std::int64_t value) { add(std::move(name), value); }
  std::vector<KeyField>& fields() { return fields_; }

 private:
  std::vector<KeyField> fields_;
};

// The statistics that fill a lab's fields, as the key library computes them on the table as
// written. Columns are the file's, from 1.
struct CorrelationFigures {
  double r = 0;  // Pearson's r
  double t = 0;  // r sqrt((n - 2) / (1 - r^2))
  double p = 0;  // two-sided, Student's t with n - 2 degrees of freedom
};

// Least squares on a constant (index 0) and the factors (index 1 and up).
struct FitFigures {
  std::vector<double> coef, se, t, p;
  double r2 = 0;
  double adj_r2 = 0;
  double f = 0;
  double f_p = 0;
};

struct TestFigures {
  double statistic = 0;
  double p = 0;
};

// A response on one regressor: the line, Goldfeld-Quandt, Breusch-Pagan, Durbin-Watson with
// its two-sided p, Breusch-Godfrey of order 1.
struct ResponseFigures {
  double a = 0;
  double b = 0;
  double b_se = 0;
  double b_p = 0;
  double r2 = 0;
  TestFigures gq;
  TestFigures bp;
  double dw = 0;
  double dw_p = 0;
  TestFigures bg;
};

class KeyFigures {
 public:
  // The level below which a p-value counts as significant.
  static constexpr double kLevel = 0.05;
  static bool significant(double p) { return p < kLevel; }

  virtual CorrelationFigures correlation(int a, int b) const = 0;
  // Column `response` on a constant and the columns `factors`, in their order.
  virtual FitFigures least_squares(int response, std::span<const int> factors) const = 0;
  // 1 / (1 - R^2) of factors[j] on a constant and the other columns of `factors`.
  virtual double variance_inflation(std::span<const int> factors, int j) const = 0;
  // Column y on column x; Goldfeld-Quandt on the first and last `group` rows by x.
  virtual ResponseFigures response(int x, int y, int group) const = 0;
  // The key's text of a number: the shortest that reads back as the same double.
  virtual std::string number_text(double value) const = 0;

 protected:
  ~KeyFigures() = default;
};

// A group of fields and the convention by which they are computed.
struct KeyConventionText {
  std::string_view fields;  // "r_12 t_12 p_12 r_13 ..."
  std::string_view text;
};

// A field's names for people, Russian (as the conventions list them and as a teacher may head
// a column of answers) and English (a quiz question's label); either may be empty. Each '#' of
// `field` matches one digit, which takes the place of the next '#' of the names:
// {"r_##", "корреляция #-#", ...} names r_12 "корреляция 1-2".
struct KeyFieldName {
  std::string_view field;
  std::string_view russian;
  std::string_view english;
};

template <class TraceT>
struct LabKey {
  // The lab's fields of one variant, after the variant, year, file and hash that every key has.
  void (*fields)(const TraceT&, const KeyFigures&, KeyFieldList&);
  std::span<const KeyConventionText> conventions;
  std::span<const KeyFieldName> names;
  // What a quiz question asks of the data file, after the file's format.
  std::string_view task_russian;
  std::string_view task_english;
  // A field that lists the factors entering the response (file columns 1 to factor_count):
  // a quiz asks of each factor whether it enters. Empty for a lab without one.
  std::string_view factors_field;
  int factor_count = 0;
};

// lab_key(std::type_identity<Trace>{}): each lab's folder declares one beside its descriptor.

}  // namespace lab
