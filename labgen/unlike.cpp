/*
 * Collects SHA-256 hashes of data files into a set, either read from an answer key or computed by
 * generating the variants of a year. add_key_hashes looks at the first character that is not white
 * space and passes the key to the JSON or the CSV route, which both check that it belongs to the
 * wanted lab. Each source fills a set of its own and merges it only at the end, so a refused key
 * leaves the caller's set as it was. A refusal is told by `error`, since a count of 0 can also
 * mean a key without records.
 */
#include "labgen/unlike.h"

#include <algorithm>

#include "labgen/class_run.h"
#include "labgen/csv_text.h"
#include "labgen/key_reader.h"
#include "labgen/messages.h"
#include "labgen/sha256.h"

namespace labgen {
namespace {

// The lab whose program writes a file of this name ("Lab_1_07.txt" -> lab1).
std::optional<Lab> lab_of_file(std::string_view name) {
  for (const Lab lab : all_labs()) {
    // Only the prefix is compared; the rest of the name is not checked here.
    if (name.starts_with(lab_info(lab).prefix)) return lab;
  }
  return std::nullopt;
}

std::string other_lab(Lab found, Lab lab) {
  return tr("a key of {1}, not of {2}", lab_info(found).program, lab_info(lab).program);
}

// A year as the key writes it: digits only, 1 to 9999.
bool is_year(std::string_view text) {
  // Reuses the variant parser, whose 16-bit range includes 9999.
  const std::optional<std::uint16_t> year = parse_variant(text);
  return year && *year >= 1 && *year <= 9999;
}

// The SHA-256 of each record of a key's JSON, each record's "file" checked to be a file of
// `lab` and its "variant" a variant; every record needs its "sha256".
class HashesOfRecords : public KeyJsonRecords {
 public:
  // Keeps a reference to `mine`, which must outlive this object.
  HashesOfRecords(Lab lab, std::set<std::string>& mine) : lab_(lab), mine_(mine) {}

  bool program_seen() const { return program_seen_; }

  KeyJsonFault program(const KeyJsonValue& value) override {
    // A program that is not a string leaves program_seen_ false, and add_json_hashes refuses the
    // key for that once the reading is over.
    if (value.kind != KeyJsonValue::Kind::kString) return {};
    program_seen_ = true;
    for (const Lab other : all_labs()) {
      if (value.text == lab_info(other).program && other != lab_) {
        // The second member marks a fault of the whole key, reported without a line number.
        return {other_lab(other, lab_), true};
      }
    }
    return {};
  }

  // An empty fault means that the field is accepted; names not listed here are passed over.
  KeyJsonFault field(const std::string& name, const KeyJsonValue& value) override {
    using Kind = KeyJsonValue::Kind;
    if ((name == "sha256" || name == "file") && value.kind != Kind::kString) {
      return {tr("the {1} of a record is not a string", name)};
    }
    if (name == "sha256") {
      if (!is_sha256_hex(value.text)) return {tr("a sha256 that is not 64 hexadecimal digits")};
      // Held until end_record, so the fields of a record may come in any order.
      sha_ = value.text;
    } else if (name == "file") {
      const std::optional<Lab> found = lab_of_file(value.text);
      if (!found) return {tr("'{1}' is no file name of a program", value.text)};
      if (*found != lab_) return {other_lab(*found, lab_), true};
    } else if (name == "variant") {
      if (value.kind != Kind::kNumber) return {tr("a value expected")};
      if (!parse_variant(value.text)) return {tr("a variant that is not 0 to 65535")};
    }
    return {};
  }

  KeyJsonFault end_record() override {
    if (!sha_) return {tr("a record without its sha256")};
    mine_.insert(std::move(*sha_));
    // A moved-from optional still counts as filled, so without the reset the next record could
    // lack its sha256 unnoticed.
    sha_.reset();
    return {};
  }

 private:
  Lab lab_;
  std::set<std::string>& mine_;
  std::optional<std::string> sha_;  // of the record being read
  bool program_seen_ = false;
};

std::size_t add_json_hashes(std::string_view text, std::size_t skipped_lines, Lab lab,
                            std::set<std::string>& hashes, std::string& error) {
  std::set<std::string> mine;
  HashesOfRecords records(lab, mine);
  // Faults are to be placed by their line in the whole key, so the reader is told the number of
  // its first line: 2 skipped lines make it 3.
  const KeyJsonRead json = read_key_json(text, skipped_lines + 1, records);
  if (!json.fault.what.empty()) {
    error =
        json.fault.whole_key ? json.fault.what : tr("line {1}: {2}", json.line, json.fault.what);
    return 0;
  }
  if (!records.program_seen()) {
    error = tr("not an answer key that labgen wrote");
    return 0;
  }
  hashes.insert(mine.begin(), mine.end());
  // Counts the distinct hashes of this key, including those that the caller's set already held.
  return mine.size();
}

// The columns of a CSV key that --unlike reads, from its first line; -1 for a column it lacks.
struct HashColumns {
  int sha = -1;
  int file = -1;
  int variant = -1;
  int year = -1;
};

HashColumns hash_columns(const CsvRecord& names) {
  HashColumns columns;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto column = static_cast<int>(i);
    // The first column of a name wins if the name is repeated.
    if (names[i] == "sha256" && columns.sha < 0) columns.sha = column;
    if (names[i] == "file" && columns.file < 0) columns.file = column;
    if (names[i] == "variant" && columns.variant < 0) columns.variant = column;
    if (names[i] == "year" && columns.year < 0) columns.year = column;
  }
  return columns;
}

// Why a record of a CSV key is refused, without its line; "" for a sound one. Whose file it
// names is the caller's to check.
std::string record_fault(const CsvRecord& record, const HashColumns& columns) {
  // The index is not checked: the caller must have made sure that the file and sha256 columns
  // exist and that the record is as wide as the header.
  const auto field = [&](int column) -> const std::string& {
    return record[static_cast<std::size_t>(column)];
  };
  if (!lab_of_file(field(columns.file))) {
    return tr("'{1}' is no file name of a program", field(columns.file));
  }
  if (!is_sha256_hex(field(columns.sha))) return tr("a sha256 that is not 64 hexadecimal digits");
  if (columns.variant >= 0 && !parse_variant(field(columns.variant))) {
    return tr("a variant that is not 0 to 65535");
  }
  if (columns.year >= 0 && !is_year(field(columns.year))) {
    return tr("a year that is not 1 to 9999");
  }
  return {};
}

std::size_t add_csv_hashes(std::string_view text, Lab lab, std::set<std::string>& hashes,
                           std::string& error) {
  // Keys written before the conventions moved to a file of their own start with "#" lines.
  std::size_t skipped = 0;
  while (text.starts_with("#")) {
    const std::size_t end = text.find('\n');
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++skipped;
  }
  const auto at_line = [&](std::size_t record, const std::string& what) {
    return tr("line {1}: {2}", record + skipped, what);
  };
  CsvReader reader(text);
  CsvRecord record;
  if (!reader.next(record)) {
    error = reader.fault() == CsvReader::Fault::kNone
                ? tr("not an answer key that labgen wrote (it is empty)")
            : reader.fault() == CsvReader::Fault::kOpenQuote
                ? at_line(1, tr("a quoted field is not closed"))
                : at_line(1, tr("more than {1} fields", kMostCsvFields));
    return 0;
  }
  const HashColumns columns = hash_columns(record);
  if (columns.sha < 0 || columns.file < 0) {
    error = tr("not an answer key that labgen wrote (no sha256 and file columns)");
    return 0;
  }
  const std::size_t width = record.size();
  // From here a record with more fields than the header stops the reader, and the fault is
  // reported after the loop; shorter records are caught inside it.
  reader.limit_fields(width);
  std::set<std::string> mine;
  while (reader.next(record)) {
    if (record.empty()) continue;
    const std::size_t at = reader.number();
    if (record.size() != width) {
      error = at_line(at, tr("{1} fields, but the key's columns are {2} (is the key cut short?)",
                             record.size(), width));
      return 0;
    }
    const std::string& file = record[static_cast<std::size_t>(columns.file)];
    // Checked before record_fault so that a key of another lab is named as such, rather than
    // refused for a detail of one record.
    if (const auto found = lab_of_file(file); found && *found != lab) {
      error = other_lab(*found, lab);
      return 0;
    }
    if (const std::string fault = record_fault(record, columns); !fault.empty()) {
      error = at_line(at, fault);
      return 0;
    }
    mine.insert(record[static_cast<std::size_t>(columns.sha)]);
  }
  // next() returns false both at the end and at a fault, so the hashes must not be merged before
  // this is asked.
  if (reader.fault() != CsvReader::Fault::kNone) {
    error =
        reader.fault() == CsvReader::Fault::kOpenQuote
            ? at_line(reader.number(), tr("a quoted field is not closed"))
            : at_line(reader.number(),
                      tr("more than {1} fields, the key's columns (is the key damaged?)", width));
    return 0;
  }
  // labgen ends every record with a line end: a key without one at its end was cut short.
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
    error = at_line(reader.number(), tr("the key ends inside this record (cut short?)"));
    return 0;
  }
  hashes.insert(mine.begin(), mine.end());
  return mine.size();
}

}  // namespace

std::optional<YearVariants> parse_year_variants(std::string_view source, std::string& error) {
  // At most four digits may precede the colon, so the year cannot pass 9999 and only 0 is left to
  // refuse. A source without this form gives nullopt with `error` untouched, unlike one with a bad
  // year or variant list.
  const std::size_t colon = source.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon > 4) return std::nullopt;
  unsigned year = 0;
  for (const char c : source.substr(0, colon)) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + static_cast<unsigned>(c - '0');
  }
  const std::string quoted = std::string(1, '\'').append(source).append("': ");
  if (year < 1) {
    error = quoted + tr("the year must be from 1 to 9999");
    return std::nullopt;
  }
  YearVariants which;
  which.year = static_cast<std::uint16_t>(year);
  const VariantListStatus status = add_variant_list(source.substr(colon + 1), which.variants);
  if (!status.ok) {
    error = quoted + status.error;
    return std::nullopt;
  }
  return which;
}

std::size_t add_key_hashes(std::string_view key_text, Lab lab, std::set<std::string>& hashes,
                           std::string& error) {
  std::string_view text = key_text;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' ||
                           text.front() == '\t')) {
    text.remove_prefix(1);
  }
  if (text.starts_with("{")) {
    std::size_t skipped_lines = 0;
    for (std::size_t i = 0; i < key_text.size() - text.size(); ++i) {
      if (key_text[i] == '\n') ++skipped_lines;
    }
    return add_json_hashes(text, skipped_lines, lab, hashes, error);
  }
  // The CSV route gets the untrimmed text, so that its lines are counted from the start of the
  // key.
  return add_csv_hashes(key_text, lab, hashes, error);
}

std::size_t add_variant_hashes(Lab lab, const YearVariants& which, std::set<std::string>& hashes) {
  std::set<std::string> mine;
  generate_class(lab, which.year, which.variants, [&](const VariantOutcome& outcome) {
    // A failed variant adds no hash, so the count returned can be smaller than the list of
    // variants, as it is when two variants give the same text.
    if (!outcome.failure) mine.insert(sha256_hex(outcome.text));
  });
  hashes.insert(mine.begin(), mine.end());
  return mine.size();
}

}  // namespace labgen
