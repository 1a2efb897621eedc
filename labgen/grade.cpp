/*
 * Grades a file of students' answers against a lab's key and produces two CSV tables, one with the
 * answers beside the key's values and points, one with totals for a grade book. run_grade reads
 * the arguments and both files; grade_answers then finds the answer columns in the first line,
 * matches each non-blank row to one record of the key and grades it. A step that fails leaves an
 * error text or an empty optional, and the caller stops before grades are written. Numbers are
 * compared as written decimals first, so a student's digits set the precision asked.
 */
#include "labgen/grade.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>

#include "common/fpu.h"
#include "labgen/answer_key.h"
#include "labgen/class_run.h"
#include "labgen/csv_text.h"
#include "labgen/data_file.h"
#include "labgen/field_names.h"
#include "labgen/messages.h"
#include "labgen/output_batch.h"
#include "labgen/platform/folders.h"
#include "labgen/roster.h"

namespace labgen {
namespace {

// A decimal number as written: digits x 10^exponent, the digits without leading zeros (empty
// for zero), so that their count is the number of significant digits written.
struct Decimal {
  bool negative = false;
  // Trailing zeros stay, because they count as digits given: "1.50" holds "150", three significant
  // digits, and "0.0050" holds "50", two.
  std::string digits;
  // The place of the last digit written: "1200" has 0 and "1.2e3" has 2, though their values are
  // equal.
  int exponent = 0;
};

// "-1,50e-3" -> {true, "150", -5}; spaces (and no-break spaces) inside are dropped, a comma
// is a decimal point, U+2212 is a minus.
std::optional<Decimal> parse_decimal(std::string_view text) {
  std::string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t') continue;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    if (text.substr(i, 3) == "\xE2\x88\x92") {  // U+2212 minus
      s += '-';
      i += 2;
      continue;
    }
    s += static_cast<char>(c);
  }
  Decimal d;
  std::size_t at = 0;
  if (at < s.size() && (s[at] == '-' || s[at] == '+')) d.negative = s[at++] == '-';
  bool point = false;
  bool any = false;
  int after_point = 0;
  for (; at < s.size(); ++at) {
    const char c = s[at];
    if (c >= '0' && c <= '9') {
      any = true;
      // Zeros before the first other digit are dropped but still counted in after_point, so "0.05"
      // leaves "5" with exponent -2.
      if (!(d.digits.empty() && c == '0')) d.digits += c;
      if (point) ++after_point;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A sign or a point alone is no number, while ".5" and "5." are.
  if (!any) return std::nullopt;
  int exponent = 0;
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    ++at;
    bool minus = false;
    if (at < s.size() && (s[at] == '-' || s[at] == '+')) minus = s[at++] == '-';
    if (at == s.size()) return std::nullopt;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) {
      exponent = exponent * 10 + (s[at] - '0');
      // Tested inside the loop, so that a long exponent cannot overflow the int; it also bounds
      // the zeros that digits_at may have to add.
      if (exponent > 10000) return std::nullopt;
    }
    if (minus) exponent = -exponent;
  }
  // Anything left over, such as a unit or a second point, makes the whole text no number:
  // "1,234.5" is refused rather than cut to 1.234.
  if (at != s.size()) return std::nullopt;
  d.exponent = exponent - after_point;
  return d;
}

// The integer digits of |d| at the place 10^place, rounded half away from zero or cut:
// {"12389", -6} at -4 -> "124" or "123".
std::string digits_at(const Decimal& d, int place, bool cut) {
  // Nothing lies below the place, so the digits are only padded: {"12", 1} at 0 gives "120".
  if (d.exponent >= place)
    return d.digits.empty() ? "" : d.digits + std::string(d.exponent - place, '0');
  const std::size_t drop = static_cast<std::size_t>(place - d.exponent);
  // The value is under a tenth of a unit at the place, so it is zero rounded or cut. When `drop`
  // equals the count of digits, the first digit still decides: {"7", -1} at 0 rounds to "1".
  if (drop > d.digits.size()) return "";
  std::string kept = d.digits.substr(0, d.digits.size() - drop);
  const bool up = !cut && d.digits[d.digits.size() - drop] >= '5';
  if (up) {
    // The carry runs through the nines: {"9996", -4} at -3 keeps "999", turns it into "000" and
    // puts a 1 in front, giving "1000".
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i)
      kept[static_cast<std::size_t>(i)] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[static_cast<std::size_t>(i)];
  }
  const std::size_t first = kept.find_first_not_of('0');
  return first == std::string::npos ? "" : kept.substr(first);
}

// Compares strings of digits, not doubles, so that binary rounding cannot tip a borderline digit.
// `cut` applies to the key alone. The signs do not matter when both are zero at the place, so "-0"
// equals "0".
bool same_at(const Decimal& answer, const Decimal& key, int place, bool cut) {
  const std::string a = digits_at(answer, place, false);
  const std::string k = digits_at(key, place, cut);
  if (a.empty() && k.empty()) return true;
  return a == k && answer.negative == key.negative;
}

// Rebuilds the number as digits and an exponent for strtod, "-1,50" as "-150e-2": with no decimal
// point in the text, the locale has no say. A value too large for a double comes back as infinity.
std::optional<double> to_number(std::string_view text) {
  const std::optional<Decimal> d = parse_decimal(text);
  if (!d) return std::nullopt;
  const std::string s = (d->negative ? "-" : "") + (d->digits.empty() ? "0" : d->digits) + "e" +
                        std::to_string(d->exponent);
  return std::strtod(s.c_str(), nullptr);
}

// Chooses the comparison in right_answer: kNumber by the digits written, kInteger exactly,
// kVerdict as yes or no, kFactors as a set in any order, kNumbers as an ordered list.
// answer_columns refuses a column whose field is kOther.
enum class Kind { kNumber, kInteger, kVerdict, kFactors, kNumbers, kOther };

// The kinds of a lab's fields, from its record of variant 0.
std::map<std::string, Kind> field_kinds(Lab lab) {
  std::map<std::string, Kind> kinds;
  std::optional<VariantOutcome> zero;
  generate_class(lab, 1, VariantSet{0}, [&](const VariantOutcome& outcome) { zero = outcome; });
  // The map is then empty, and answer_columns refuses whatever field a column names.
  if (!zero || zero->failure) return kinds;
  for (const KeyField& field : key_record(lab, 1, *zero, "").fields) {
    Kind kind = Kind::kOther;
    // The cases are positions of the alternatives in the value's type, so reordering those
    // alternatives would change the grading here without a compile error.
    switch (field.value.index()) {
      case 0: kind = Kind::kInteger; break;
      case 1: kind = Kind::kNumber; break;
      case 2: kind = Kind::kVerdict; break;
      case 4: kind = Kind::kFactors; break;
      case 5: kind = Kind::kNumbers; break;
      default: kind = Kind::kOther;
    }
    kinds[field.name] = kind;
  }
  // Names the record holds as text: lists of factors written as names ("X2 X5").
  for (const std::string name : {"active_factors", "idle_factors"}) {
    if (kinds.contains(name)) kinds[name] = Kind::kFactors;
  }
  // Without a kind these fields cannot be graded. A "variant" column is still accepted, but only
  // to match rows.
  for (const std::string name : {"variant", "year", "file", "sha256"}) kinds.erase(name);
  return kinds;
}

// The whole numbers in a text, as a set: "X2 X5" -> {2, 5}; "нет" -> {}.
std::optional<std::set<long>> factor_set(std::string_view text) {
  std::set<long> out;
  long value = -1;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Stops `value` from growing long before it could overflow.
      if (value > 1000000) return std::nullopt;
    } else if (value >= 0) {
      out.insert(value);
      value = -1;
    }
  }
  // A number at the very end has no character after it to close it.
  if (value >= 0) out.insert(value);
  return out;
}

// Takes the header_form of an answer, not the raw cell. right_answer needs it to tell a stated
// "none" from a text that merely holds no digits.
bool no_list(std::string_view form) {
  return form == "-" || form == "—" || form == "нет" || form == "none" || form == "no";
}

// Takes the header_form of an answer. A word outside both lists gives nullopt, which right_answer
// counts as wrong rather than as a "no".
std::optional<bool> verdict(std::string_view form) {
  for (const std::string_view yes : {"true", "да", "yes", "1", "истина", "д", "y"}) {
    if (form == yes) return true;
  }
  for (const std::string_view no : {"false", "нет", "no", "0", "ложь", "н", "n"}) {
    if (form == no) return false;
  }
  return std::nullopt;
}

// Matches the whole name, each '*' standing for a run of characters that may be empty. The part
// before the first '*' must open the name, and the rest is tried at each later position by
// recursion: "b*_sd" fits "b12_sd" with the star taking "12".
bool matches(std::string_view pattern, std::string_view name) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == name;
  const std::string_view head = pattern.substr(0, star);
  if (!name.starts_with(head)) return false;
  const std::string_view rest = pattern.substr(star + 1);
  // The bound includes name.size(), so that a pattern ending in '*' can match its empty rest with
  // the empty tail.
  for (std::size_t at = head.size(); at <= name.size(); ++at) {
    if (matches(rest, name.substr(at))) return true;
  }
  return false;
}

// The last setting whose pattern matches, as on a command line the last one wins.
std::optional<double> setting(const std::vector<FieldSetting>& settings, std::string_view name) {
  std::optional<double> found;
  for (const FieldSetting& s : settings) {
    if (matches(s.pattern, name)) found = s.value;
  }
  return found;
}

// The tolerance is a share of the key and can only widen what is right, since agreement by digits
// is tried first. With 0.05 and a key of 200, answers from 190 to 210 pass; with a key of 0 it
// admits nothing but 0.
bool right_number(std::string_view answer, std::string_view key, std::optional<double> tolerance) {
  if (agrees_to_digits(answer, key)) return true;
  if (!tolerance) return false;
  const std::optional<double> a = to_number(answer);
  const std::optional<double> k = to_number(key);
  return a && k && std::fabs(*a - *k) <= *tolerance * std::fabs(*k);
}

// Decides one cell by the kind of its field. An answer that cannot be read as that kind is wrong,
// not an error, so one odd cell does not stop the grading.
bool right_answer(Kind kind, std::string_view answer, std::string_view key,
                  std::optional<double> tolerance) {
  const std::string form = header_form(answer);
  switch (kind) {
    case Kind::kNumber: return key != "NA" && right_number(answer, key, tolerance);
    case Kind::kInteger: {
      const std::optional<Decimal> a = parse_decimal(answer);
      const std::optional<Decimal> k = parse_decimal(key);
      // The exponent test refuses an answer written with decimals even when its value is whole:
      // for a key of 12, "12" and "1.2e1" are right and "12.0" is wrong.
      return a && k && same_at(*a, *k, 0, false) && a->exponent >= 0;
    }
    case Kind::kVerdict: {
      const std::optional<bool> v = verdict(form);
      return v && *v == (key == "TRUE");
    }
    case Kind::kFactors: {
      const auto a =
          no_list(form) ? std::optional<std::set<long>>(std::set<long>{}) : factor_set(answer);
      // Order and repeats do not matter, as both sides are sets. A text without digits, such as
      // "x", also gives the empty set; the last test keeps it from passing when the key has no
      // factors.
      return a && a == factor_set(key) && (!a->empty() || no_list(form));
    }
    case Kind::kNumbers: {
      // In the key's order, each as a number.
      std::vector<std::string> as, ks;
      const auto split = [](std::string_view text, std::vector<std::string>& out, bool commas) {
        std::string item;
        for (const char c : text) {
          if (c == ' ' || c == ';' || (commas && c == ',')) {
            if (!item.empty()) out.push_back(item);
            item.clear();
          } else {
            item += c;
          }
        }
        if (!item.empty()) out.push_back(item);
      };
      // Commas do not split here, because they may be decimal points: "0,5; 1,2" becomes "0,5" and
      // "1,2". Separators in a row add no empty items.
      split(answer, as, false);
      split(key, ks, false);
      if (as.size() != ks.size()) return false;
      for (std::size_t i = 0; i < as.size(); ++i) {
        if (!right_number(as[i], ks[i], tolerance)) return false;
      }
      // An answer of separators alone, such as ";", stays wrong even if the key's list is empty.
      return !as.empty();
    }
    case Kind::kOther: return false;
  }
  return false;
}

// Quotes a cell only when it holds a quote, a line break or the separator in use, and doubles the
// quotes inside: a"b becomes "a""b". With ';' as the separator, 1,5 goes out bare.
std::string csv_cell(const std::string& text, char separator) {
  if (text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string csv_line(const std::vector<std::string>& cells, char separator) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) out += separator;
    out += csv_cell(cells[i], separator);
  }
  return out + "\n";
}

// Gives the shortest text that reads back as the same double, "1" or "0.5", with a point whatever
// the locale. to_chars writes no terminating zero, so the string must end at end.ptr.
std::string points_text(double points) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, points);
  return std::string(text, end.ptr);
}

// Strips spaces and tabs at the ends and leaves those inside. Headers and cells both pass through
// it, so a stray space around a name does not keep a student from being found.
std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Both numbers count from 1, so a caller that holds an index of a column adds 1 first.
std::string where(std::size_t row, std::size_t column, const std::string& header) {
  return tr("row {1}, column {2} ({3})", row, column, header);
}

}  // namespace

// Compares at the precision the answer was written with, and accepts the key either rounded or
// cut: for 0.1239 both "0.124" and "0.123" are right. Zeros that are written count as digits, so
// for 1234 the answer "1,2e3" is right and "1200", which states the units as well, is wrong.
bool agrees_to_digits(std::string_view text, std::string_view key) {
  const std::optional<Decimal> answer = parse_decimal(text);
  const std::optional<Decimal> exact = parse_decimal(key);
  if (!answer || !exact) return false;
  // The place of the last digit written, moved down so that two digits count at least.
  const int significant = static_cast<int>(answer->digits.size());
  // A zero has no significant digit to set the place by, so it is right only when the key is
  // exactly zero.
  if (significant == 0) return exact->digits.empty();
  // A single digit is compared as two: "3" for 3.14 is taken at the place -1, where "30" is not
  // "31", while for 3.04 it is right.
  const int place = answer->exponent - std::max(0, 2 - significant);
  return same_at(*answer, *exact, place, false) || same_at(*answer, *exact, place, true);
}

namespace {

// The separator of the answers, by the rule of the CSV reader: ';' when the first line has
// no comma.
char answers_separator(std::string_view answers_text) {
  const std::string_view first_line = answers_text.substr(0, answers_text.find('\n'));
  return first_line.find(',') == std::string_view::npos &&
                 first_line.find(';') != std::string_view::npos
             ? ';'
             : ',';
}

// A column of the answers that holds a field of the key.
struct Answered {
  std::size_t column;
  std::string header;
  std::string field;
  // Index of the field in each record of the key, looked up once so that grade_rows need not
  // search by name for each cell.
  std::size_t key_column;
  Kind kind;
  double points;
  // Empty when no setting matches the field; then only agreement by digits makes a number right.
  std::optional<double> tolerance;
};

// The columns of the answers: who each row is, and the fields answered.
struct AnswerColumns {
  // At least one of these two is set once answer_columns leaves no error. When both are, the
  // student picks the record and the variant is only checked against it.
  std::optional<std::size_t> student;
  std::optional<std::size_t> variant;
  std::vector<Answered> answered;
};

// The field of the key that a header names, by the field's name or its Russian one (`form` is
// the header's header_form).
std::optional<std::string> field_of_header(const KeyTable& key, const std::string& form) {
  for (const std::string& k : key.names) {
    // The first field that fits is taken. A field without a Russian name can be reached by its own
    // name only.
    if (header_form(k) == form ||
        (!russian_field_name(k).empty() && header_form(russian_field_name(k)) == form)) {
      return k;
    }
  }
  return std::nullopt;
}

// The columns of the answers' first line, or why they cannot be graded against the key (in
// `error`).
AnswerColumns answer_columns(const KeyTable& key, const CsvRecord& header,
                             const std::map<std::string, Kind>& kinds,
                             const std::vector<FieldSetting>& tolerances,
                             const std::vector<FieldSetting>& points, std::string& error) {
  AnswerColumns columns;
  std::set<std::string> seen_fields;
  for (std::size_t c = 0; c < header.size(); ++c) {
    const std::string name = trimmed(header[c]);
    const std::string form = header_form(name);
    // A column without a name is ignored, whatever its cells hold.
    if (form.empty()) continue;
    if (form == "student" || form == header_form("студент") || form == "фио") {
      columns.student = c;
      continue;
    }
    // Tested before the fields of the key, where "variant" would be found but refused for having
    // no kind.
    if (form == "variant" || form == header_form("вариант")) {
      columns.variant = c;
      continue;
    }
    const std::optional<std::string> field = field_of_header(key, form);
    if (!field) {
      error = tr("column {1} ({2}): the key has no field of that name", c + 1, name);
      return columns;
    }
    // A column that the key took over from the roster is refused here too, since `kinds` holds the
    // lab's fields only.
    if (!kinds.contains(*field) || kinds.at(*field) == Kind::kOther) {
      error = tr("column {1} ({2}): the field {3} is no answer to grade", c + 1, name, *field);
      return columns;
    }
    if (!seen_fields.insert(*field).second) {
      error = tr("column {1} ({2}): a second column for the field {3}", c + 1, name, *field);
      return columns;
    }
    // The key's column is dereferenced without a test because field_of_header returned one of the
    // key's own names. A field that no setting names is worth 1 point.
    columns.answered.push_back({c, name, *field, *key.column(*field), kinds.at(*field),
                                setting(points, *field).value_or(1), setting(tolerances, *field)});
  }
  // Later steps rest on these checks: record_of_row dereferences the variant column when there is
  // no student column, and the key's student column when there is one.
  if (!columns.student && !columns.variant) {
    error = tr("the answers have neither a student nor a variant column");
  } else if (columns.student && !key.column("student")) {
    error =
        tr("the answers have a student column, but the key was written without a "
           "roster: match them by a variant column");
  } else if (columns.answered.empty()) {
    error = tr("the answers have no column of a field of the key");
  }
  return columns;
}

// The roster's own columns that the key carries: every column that is no field of the lab.
std::vector<std::size_t> roster_columns(const KeyTable& key) {
  std::vector<std::size_t> columns;
  const std::vector<std::string> lab_fields = key_field_names(key.lab);
  for (std::size_t c = 0; c < key.names.size(); ++c) {
    // The student is left out because book_line puts that column first by itself.
    if (key.names[c] != "student" &&
        std::find(lab_fields.begin(), lab_fields.end(), key.names[c]) == lab_fields.end()) {
      columns.push_back(c);
    }
  }
  return columns;
}

// A row of the answers matched to the key's record.
struct Row {
  std::size_t number;  // as a spreadsheet numbers it
  std::size_t record;
  // Not owned: it points into the parsed CSV, which grade_answers keeps alive until the grading is
  // done.
  const CsvRecord* cells;
};

// The key's record of the answers' row `cells` (row `number`), by its student, whose variant
// must then be the key's, or else by its variant, which must be one student's; nullopt and
// `error` when there is none.
std::optional<std::size_t> record_of_row(const KeyTable& key, const AnswerColumns& columns,
                                         const CsvRecord& header, const CsvRecord& cells,
                                         std::size_t number, std::string& error) {
  const std::optional<std::size_t> key_student = key.column("student");
  const std::optional<std::size_t> key_variant = key.column("variant");
  // A row may be shorter than the header; the cells it lacks read as empty.
  const auto cell = [&](std::size_t c) { return c < cells.size() ? trimmed(cells[c]) : ""; };
  std::optional<std::size_t> record;
  if (columns.student) {
    const std::size_t student_column = *columns.student;
    const std::string who = cell(student_column);
    for (std::size_t k = 0; k < key.rows.size(); ++k) {
      if (key.rows[k][*key_student] == who) record = k;
    }
    if (!record) {
      error = where(number, student_column + 1, header[student_column]) + ": " +
              tr("'{1}' is not in the key", who);
      return std::nullopt;
    }
    // With a student column the variant is only a cross-check: a blank cell is accepted, while a
    // different variant stops the run, since the answers may belong to someone else's row. Both
    // are compared as text.
    if (columns.variant && !cell(*columns.variant).empty() &&
        cell(*columns.variant) != key.rows[*record][*key_variant]) {
      error = where(number, *columns.variant + 1, header[*columns.variant]) + ": " +
              tr("'{1}' has variant {2} in the key, not {3}", who, key.rows[*record][*key_variant],
                 cell(*columns.variant));
      return std::nullopt;
    }
    return record;
  }
  const std::size_t variant_column = *columns.variant;
  const std::string which = cell(variant_column);
  std::size_t found = 0;
  for (std::size_t k = 0; k < key.rows.size(); ++k) {
    if (key.rows[k][*key_variant] == which) {
      record = k;
      ++found;
    }
  }
  if (!record) {
    error = where(number, variant_column + 1, header[variant_column]) + ": " +
            tr("variant '{1}' is not in the key", which);
    return std::nullopt;
  }
  // `record` holds the last match by now, so the count is what keeps a variant shared by several
  // students from going to the last of them.
  if (found > 1) {
    error = where(number, variant_column + 1, header[variant_column]) + ": " +
            tr("the key gives variant {1} to more than one student: match by the "
               "student column",
               which);
    return std::nullopt;
  }
  return record;
}

// The answers' rows that are not blank, each matched to its record of the key, one row for a
// record at most; empty and `error` on the first row that cannot be matched.
std::vector<Row> matched_rows(const KeyTable& key, const AnswerColumns& columns, const CsvText& csv,
                              std::string& error) {
  std::vector<Row> rows;
  std::map<std::size_t, std::size_t> row_of_record;
  // Needs at least one record, which grade_answers has checked.
  const CsvRecord& header = csv.records[0];
  for (std::size_t r = 1; r < csv.records.size(); ++r) {
    const CsvRecord& cells = csv.records[r];
    if (cells.empty() || std::all_of(cells.begin(), cells.end(),
                                     [](const std::string& s) { return trimmed(s).empty(); })) {
      continue;
    }
    // Record 0 is the header and is row 1 to the reader, so record r is row r + 1. Blank rows are
    // skipped but still counted.
    const std::optional<std::size_t> record =
        record_of_row(key, columns, header, cells, r + 1, error);
    if (!record) return {};
    // emplace leaves the earlier entry in place when the record is already taken, so the message
    // can name both rows: a student in rows 2 and 5 is told as "rows 2 and 5".
    if (const auto [it, fresh] = row_of_record.emplace(*record, r + 1); !fresh) {
      const std::vector<std::string>& matched = key.rows[*record];
      error = tr("rows {1} and {2}: two rows for {3}", it->second, r + 1,
                 columns.student ? matched[*key.column("student")]
                                 : tr("variant {1}", matched[*key.column("variant")]));
      return {};
    }
    rows.push_back({r + 1, *record, &cells});
  }
  // This error also keeps grade_summary from dividing by zero rows.
  if (rows.empty()) error = tr("the answers hold no student's row");
  return rows;
}

// The grades' header line: who, then each field answered with the key's value and its points.
std::vector<std::string> grades_head(const KeyTable& key, const std::vector<Answered>& answered) {
  // The order must stay that in which grade_rows fills its lines, since headers and values meet by
  // position only.
  std::vector<std::string> head;
  if (key.column("student")) head.push_back("student");
  head.push_back("variant");
  for (const Answered& a : answered) {
    head.push_back(a.field);
    head.push_back(a.field + "_key");
    head.push_back(a.field + "_points");
  }
  head.push_back("total");
  head.push_back("out_of");
  return head;
}

// The grade book's line of a record: the student, the roster's own columns, the variant, then
// `grade` and `out_of`; or its header line, from the key's names.
std::vector<std::string> book_line(const KeyTable& key, const std::vector<std::string>& record,
                                   const std::vector<std::size_t>& roster, const std::string& grade,
                                   const std::string& out_of) {
  const std::optional<std::size_t> key_student = key.column("student");
  // For the header the key's names are passed as `record`, so names and values are picked by the
  // same indexes and cannot get out of step.
  std::vector<std::string> book;
  if (key_student) book.push_back(record[*key_student]);
  for (const std::size_t c : roster) book.push_back(record[c]);
  book.push_back(record[*key.column("variant")]);
  book.push_back(grade);
  book.push_back(out_of);
  return book;
}

// How many answers to each field were right and how many were left out, over the rows graded.
struct FieldCounts {
  // Both vectors run parallel to the answered columns. Wrong answers have no count of their own:
  // they are the rows less `right` less `missing`.
  std::vector<std::size_t> right;
  std::vector<std::size_t> missing;
  double sum_total = 0;
};

// The grades and the grade book of every row, in `report`; the counts for the summary.
FieldCounts grade_rows(const KeyTable& key, const std::vector<Answered>& answered,
                       const std::vector<Row>& rows, char separator, GradeReport& report) {
  const std::optional<std::size_t> key_student = key.column("student");
  const std::size_t key_variant = *key.column("variant");
  const std::vector<std::size_t> roster = roster_columns(key);
  report.grades = csv_line(grades_head(key, answered), separator);
  report.gradebook = csv_line(book_line(key, key.names, roster, "grade", "out_of"), separator);

  // The sum is the same for every row, so an answer left out costs its points.
  double out_of = 0;
  for (const Answered& a : answered) out_of += a.points;
  FieldCounts counts{std::vector<std::size_t>(answered.size(), 0),
                     std::vector<std::size_t>(answered.size(), 0), 0};
  for (const Row& row : rows) {
    const std::vector<std::string>& record = key.rows[row.record];
    std::vector<std::string> line;
    if (key_student) line.push_back(record[*key_student]);
    line.push_back(record[key_variant]);
    double total = 0;
    for (std::size_t i = 0; i < answered.size(); ++i) {
      const Answered& a = answered[i];
      const std::string answer =
          a.column < row.cells->size() ? trimmed((*row.cells)[a.column]) : "";
      const std::string& expected = record[a.key_column];
      // An empty cell counts as missing and never reaches right_answer. With fields worth 1 and 2
      // points, a right first answer and a blank second give a total of 1 out of 3.
      const bool right = !answer.empty() && right_answer(a.kind, answer, expected, a.tolerance);
      if (answer.empty()) ++counts.missing[i];
      if (right) ++counts.right[i];
      total += right ? a.points : 0;
      line.push_back(answer);
      line.push_back(expected);
      line.push_back(points_text(right ? a.points : 0));
    }
    counts.sum_total += total;
    line.push_back(points_text(total));
    line.push_back(points_text(out_of));
    report.grades += csv_line(line, separator);
    report.gradebook += csv_line(
        book_line(key, record, roster, points_text(total), points_text(out_of)), separator);
  }
  return counts;
}

// "graded 30 students: mean 3.50 of 5 points", then a line for each field.
std::string grade_summary(const std::vector<Answered>& answered, std::size_t rows,
                          const FieldCounts& counts) {
  double out_of = 0;
  for (const Answered& a : answered) out_of += a.points;
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.2f", counts.sum_total / static_cast<double>(rows));
  std::string summary = tr_n("graded {1} student: mean {2} of {3} points",
                             "graded {1} students: mean {2} of {3} points", rows, rows,
                             std::string(mean), points_text(out_of)) +
                        "\n";
  for (std::size_t i = 0; i < answered.size(); ++i) {
    summary += "  " +
               tr("{1}: {2} of {3} right, {4} without an answer", answered[i].field,
                  counts.right[i], rows, counts.missing[i]) +
               "\n";
  }
  return summary;
}

}  // namespace

// Runs the steps in order, each relying on the checks of the one before. `ok` is set only at the
// very end; on failure `error` says why and neither table has been filled in.
GradeReport grade_answers(const KeyTable& key, std::string_view answers_text,
                          const std::vector<FieldSetting>& tolerances,
                          const std::vector<FieldSetting>& points) {
  GradeReport report;
  const std::map<std::string, Kind> kinds = field_kinds(key.lab);
  const CsvText csv = parse_csv(answers_text);
  if (!csv.ok) {
    report.error = csv.error;
    return report;
  }
  if (csv.records.empty()) {
    report.error = tr("the answers hold no line of column names");
    return report;
  }
  const AnswerColumns columns =
      answer_columns(key, csv.records[0], kinds, tolerances, points, report.error);
  // The helpers tell of failure through the error text alone; unless it is empty, `columns` may be
  // only partly filled.
  if (!report.error.empty()) return report;
  const std::vector<Row> rows = matched_rows(key, columns, csv, report.error);
  if (!report.error.empty()) return report;
  const FieldCounts counts =
      grade_rows(key, columns.answered, rows, answers_separator(answers_text), report);
  report.summary = grade_summary(columns.answered, rows.size(), counts);
  report.ok = true;
  return report;
}

namespace {

// "FIELD=NUMBER" -> a setting; nullopt when it is not of that form or the number is negative.
std::optional<FieldSetting> parse_setting(std::string_view text) {
  const std::size_t eq = text.find('=');
  // The first '=' splits the text, and a name must stand before it. The number may have a decimal
  // comma, as in "x=0,05".
  if (eq == 0 || eq == std::string_view::npos) return std::nullopt;
  const std::optional<double> value = to_number(text.substr(eq + 1));
  // An exponent that parse_decimal admits can still be too large for a double: "x=1e9999" becomes
  // infinity and is refused here.
  if (!value || !(*value >= 0) || std::isinf(*value)) return std::nullopt;
  return FieldSetting{std::string(text.substr(0, eq)), *value};
}

// Status 2 is for mistakes on the command line; a failure to read, match or write gives 1.
int grade_usage_error(std::ostream& err, const std::string& message) {
  err << "labgen grade: " << message << "\n"
      << tr("Try 'labgen --help' for more information.") << "\n";
  return 2;
}

// Reads a file within its bound, or says why not.
std::optional<std::string> read_text(const std::string& path, std::size_t limit,
                                     const std::string& what, std::ostream& err) {
  // Each failure is told here, so callers only pass the empty result on.
  const BoundedRead read = read_bounded_file(path, limit);
  switch (read.outcome) {
    case BoundedRead::Outcome::kWhole: return read.bytes;
    case BoundedRead::Outcome::kTooLong:
      err << "labgen grade: "
          << tr("cannot read the {1} '{2}': longer than {3}", what, path, size_text(limit)) << "\n";
      return std::nullopt;
    case BoundedRead::Outcome::kFailed:
      err << "labgen grade: " << tr("cannot read the {1} '{2}': {3}", what, path, read.error)
          << "\n";
      return std::nullopt;
    case BoundedRead::Outcome::kInterrupted:
      err << "labgen grade: " << tr("interrupted; nothing was written") << "\n";
      return std::nullopt;
  }
  return std::nullopt;
}

// The value of an option given as "--key FILE" or "--key=FILE" (`option` without the '='):
// false when it is the last argument and has none.
bool option_value(std::span<const std::string_view> args, std::size_t& i, std::string_view option,
                  std::string& value) {
  // Requires that args[i] is the option itself or begins with it and '='. In the first form `i`
  // moves onto the value, so that the caller's loop does not take it for an operand.
  const std::string_view arg = args[i];
  if (arg == option) {
    if (i + 1 >= args.size()) return false;
    value = std::string(args[++i]);
    return true;
  }
  value = std::string(arg.substr(option.size() + 1));
  return true;
}

// labgen grade's command line into `request`; nullopt, or the exit status of a usage error
// said on `err`.
std::optional<int> parse_grade_arguments(std::span<const std::string_view> args,
                                         GradeRequest& request, std::ostream& err) {
  std::vector<std::string> operands;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::string value;
    // A lone "-" is an operand, and so is whatever follows "--", even when it begins with a dash.
    if (options_done || arg == "-" || !arg.starts_with("-")) {
      operands.emplace_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--key" || arg.starts_with("--key=")) {
      if (!option_value(args, i, "--key", value)) {
        return grade_usage_error(err, tr("--key needs a file"));
      }
      request.key_path = value;
    } else if (arg == "-o" || arg == "--output" || arg.starts_with("--output=") ||
               (arg.starts_with("-o") && arg.size() > 2)) {
      if (arg == "-o" || arg == "--output") {
        if (i + 1 >= args.size()) return grade_usage_error(err, tr("-o needs a file"));
        request.output = std::string(args[++i]);
      } else {
        // The joined forms: "-oFILE" loses 2 characters and "--output=FILE" loses 9.
        request.output = std::string(
            arg.starts_with("-o") && !arg.starts_with("--") ? arg.substr(2) : arg.substr(9));
      }
    } else if (arg == "--tolerance" || arg.starts_with("--tolerance=") || arg == "--points" ||
               arg.starts_with("--points=")) {
      const bool tolerance = arg.starts_with("--tolerance");
      if (!option_value(args, i, tolerance ? "--tolerance" : "--points", value)) {
        return grade_usage_error(
            err, tr("{1} needs FIELD=NUMBER", tolerance ? "--tolerance" : "--points"));
      }
      // Settings are appended in the order given, which is what lets the last matching one win in
      // setting().
      const std::optional<FieldSetting> s = parse_setting(value);
      if (!s) {
        return grade_usage_error(err,
                                 tr("'{1}' is not FIELD=NUMBER with a number of 0 or more", value));
      }
      (tolerance ? request.tolerances : request.points).push_back(*s);
    } else {
      return grade_usage_error(err, tr("unknown option '{1}'", arg));
    }
  }
  // Catches "--key=" with nothing after it as well as a missing --key.
  if (request.key_path.empty()) return grade_usage_error(err, tr("--key KEY is needed"));
  if (operands.size() != 1) {
    return grade_usage_error(err, tr("one file of answers is needed, ANSWERS.csv"));
  }
  request.answers_path = operands[0];
  return std::nullopt;
}

// The key and the text of the answers that `request` names, or nullopt when one cannot be
// read (said on `err`).
struct GradeInputs {
  KeyTable key;
  std::string answers;
};
std::optional<GradeInputs> read_grade_inputs(const GradeRequest& request, std::ostream& err) {
  const std::optional<std::string> key_text =
      read_text(request.key_path, kLongestKey, tr("key"), err);
  if (!key_text) return std::nullopt;
  KeyTableRead key = read_key_table(*key_text);
  if (!key.ok) {
    err << "labgen grade: " << tr("cannot read the key '{1}': {2}", request.key_path, key.error)
        << "\n";
    return std::nullopt;
  }
  const std::optional<std::string> answers_bytes =
      read_text(request.answers_path, kLongestRoster, tr("answers"), err);
  if (!answers_bytes) return std::nullopt;
  bool windows_1251 = false;
  std::string why;
  std::string answers = spreadsheet_text(*answers_bytes, windows_1251, why);
  if (!why.empty()) {
    err << "labgen grade: " << tr("cannot read the answers '{1}': {2}", request.answers_path, why)
        << "\n";
    return std::nullopt;
  }
  return GradeInputs{std::move(key.table), std::move(answers)};
}

// Writes the grades to `output` and the grade book beside it (GRADES.gradebook.csv), both or
// neither; the exit status.
int write_grades(const std::string& output, const GradeReport& report, std::ostream& err) {
  const SplitPath path = split_path(output);
  if (path.name.empty()) {
    return grade_usage_error(err, tr("'{1}' names no file", output));
  }
  // Only the last extension is replaced, and a dot in front is not taken for one: "g.csv" gives
  // "g.gradebook.csv" and ".g" gives ".g.gradebook.csv".
  const std::size_t dot = path.name.rfind('.');
  const std::string gradebook =
      (dot == std::string::npos || dot == 0 ? path.name : path.name.substr(0, dot)) +
      ".gradebook.csv";
  try {
    OutputBatch batch;
    const int folder = batch.add_folder(path.folder);
    // Both names are checked before either is added, and the commit comes last, so a refusal of
    // the second file leaves the first unwritten too.
    batch.check_replaceable(folder, path.name);
    batch.check_replaceable(folder, gradebook);
    batch.add(folder, path.name, report.grades);
    batch.add(folder, gradebook, report.gradebook);
    batch.commit();
  } catch (const OutputError& error) {
    err << "labgen grade: " << error.what() << "\n";
    return 1;
  }
  // Said only after the commit, so that the summary never goes with files that were not written.
  err << report.summary;
  // A folder of "." is shown only when the user typed "./": for "g.csv" the message names
  // "g.gradebook.csv".
  err << tr("the grades are in {1}, for a grade book in {2}", output,
            (path.folder == "." && !output.starts_with("./") ? "" : path.folder + "/") + gradebook)
      << "\n";
  return 0;
}

}  // namespace

// Returns the exit status. Only the grades go to `out`, while errors and the summary go to `err`,
// so redirected output holds nothing but the CSV.
int run_grade(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  GradeRequest request;
  if (const std::optional<int> status = parse_grade_arguments(args, request, err)) return *status;
  const std::optional<GradeInputs> inputs = read_grade_inputs(request, err);
  if (!inputs) return 1;

  lab::settle_floating_point();
  const GradeReport report =
      grade_answers(inputs->key, inputs->answers, request.tolerances, request.points);
  if (!report.ok) {
    err << "labgen grade: " << request.answers_path << ": " << report.error << "; "
        << tr("nothing was written") << "\n";
    return 1;
  }
  // Without an output file only the grades are printed; the grade book is written only beside a
  // named file.
  if (!request.output) {
    out << report.grades;
    err << report.summary;
    return 0;
  }
  return write_grades(*request.output, report, err);
}

}  // namespace labgen
