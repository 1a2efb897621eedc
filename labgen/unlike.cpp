#include "labgen/unlike.h"

#include <algorithm>

#include "labgen/class_run.h"
#include "labgen/csv_text.h"
#include "labgen/messages.h"
#include "labgen/sha256.h"

namespace labgen {
namespace {

// The lab whose program writes a file of this name ("Lab_1_07.txt" -> lab1).
std::optional<Lab> lab_of_file(std::string_view name) {
  for (const Lab lab : all_labs()) {
    if (name.starts_with(lab_info(lab).prefix)) return lab;
  }
  return std::nullopt;
}

std::string other_lab(Lab found, Lab lab) {
  return tr("a key of {1}, not of {2}", lab_info(found).program, lab_info(lab).program);
}

// A year as the key writes it: digits only, 1 to 9999.
bool is_year(std::string_view text) {
  const std::optional<std::uint16_t> year = parse_variant(text);
  return year && *year >= 1 && *year <= 9999;
}

// A strict reader of the JSON that labgen writes, and of any JSON: the whole text must be one
// object, closed, with nothing but white space after it. It holds no value beyond the one
// string it reads at a time; only the records' "sha256", "file" and "program" are kept.
class KeyJson {
 public:
  // `first_line`: the number of the text's first line in its file.
  KeyJson(std::string_view text, std::size_t first_line, Lab lab, std::set<std::string>& mine)
      : text_(text), lab_(lab), mine_(mine), line_(first_line) {}

  // "" or why the text is no key: "line 7: the text ends before the JSON is closed".
  std::string read() {
    skip_space();
    if (!object(0)) return error_;
    skip_space();
    if (at_ != text_.size()) fail(tr("text after the end of the JSON"));
    if (error_.empty() && !program_seen_) error_ = tr("not an answer key that labgen wrote");
    return error_;
  }

 private:
  static constexpr int kDeepest = 32;

  bool fail(std::string_view what) {
    if (error_.empty()) {
      error_ = tr("line {1}: {2}", line_, what);
    }
    return false;
  }
  bool fail_at_end() { return fail(tr("the key ends before its JSON is closed (cut short?)")); }

  void skip_space() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++at_;
    }
  }

  bool take(char c) {
    skip_space();
    if (at_ == text_.size()) return fail_at_end();
    if (text_[at_] != c) return fail(tr("'{1}' expected", std::string(1, c)));
    ++at_;
    return true;
  }

  // A string; its text in `out` when `keep`.
  bool string(std::string* out) {
    if (!take('"')) return false;
    while (true) {
      if (at_ == text_.size()) return fail_at_end();
      const char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20)
        return fail(tr("a control character inside a string"));
      if (c != '\\') {
        if (out != nullptr) *out += c;
        continue;
      }
      if (at_ == text_.size()) return fail_at_end();
      const char e = text_[at_++];
      if (e == 'u') {
        if (at_ + 4 > text_.size()) return fail_at_end();
        for (int k = 0; k < 4; ++k) {
          if (std::string_view("0123456789abcdefABCDEF").find(text_[at_ + k]) ==
              std::string_view::npos) {
            return fail(tr("a \\u escape that is not 4 hexadecimal digits"));
          }
        }
        at_ += 4;
        if (out != nullptr) *out += '?';  // no kept field holds one
      } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
        if (out != nullptr) *out += e;
      } else {
        return fail(tr("an unknown escape in a string"));
      }
    }
  }

  bool number() {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (!digits()) return at_ == text_.size() ? fail_at_end() : fail(tr("a value expected"));
    if (at_ < text_.size() && text_[at_] == '.' && (++at_, !digits()))
      return fail(tr("a bad number"));
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return fail(tr("a bad number"));
    }
    number_ = text_.substr(start, at_ - start);
    return true;
  }

  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) == w) {
      at_ += w.size();
      return true;
    }
    return text_.size() - at_ < w.size() && w.starts_with(text_.substr(at_))
               ? fail_at_end()
               : fail(tr("a value expected"));
  }

  // Any value; `record` when it is an element of "variants", `key` its member name.
  bool value(int depth, std::string_view key, bool in_records) {
    skip_space();
    if (at_ == text_.size()) return fail_at_end();
    const char c = text_[at_];
    if (depth > kDeepest) return fail(tr("JSON nested too deep for a key"));
    if (c == '{') return in_records ? record(depth + 1) : object(depth + 1);
    if (c == '[') return array(depth + 1, key == "variants" && depth == 0);
    if (c == '"') {
      std::string text;
      if (!string(&text)) return false;
      if (depth == 0 && key == "program") {
        program_seen_ = true;
        for (const Lab other : all_labs()) {
          if (text == lab_info(other).program && other != lab_) {
            error_ = other_lab(other, lab_);
            return false;
          }
        }
      }
      return true;
    }
    if (c == 't') return word("true");
    if (c == 'f') return word("false");
    if (c == 'n') return word("null");
    return number();
  }

  bool object(int depth) {
    if (!take('{')) return false;
    skip_space();
    if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
    while (true) {
      std::string key;
      skip_space();
      if (!string(&key) || !take(':') || !value(depth, key, false)) return false;
      skip_space();
      if (at_ == text_.size()) return fail_at_end();
      if (text_[at_] == '}') return ++at_, true;
      if (!take(',')) return false;
    }
  }

  bool array(int depth, bool records) {
    if (!take('[')) return false;
    skip_space();
    if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
    while (true) {
      if (!value(depth, "", records)) return false;
      skip_space();
      if (at_ == text_.size()) return fail_at_end();
      if (text_[at_] == ']') return ++at_, true;
      if (!take(',')) return false;
    }
  }

  // One file's record: its "sha256" kept, its "file" and "variant" checked.
  bool record(int depth) {
    const std::size_t first_line = line_;
    if (!take('{')) return false;
    std::string sha;
    bool has_sha = false;
    while (true) {
      std::string key;
      skip_space();
      if (at_ < text_.size() && text_[at_] == '}' && key.empty() && !has_sha) break;
      if (!string(&key) || !take(':')) return false;
      skip_space();
      if (key == "sha256" || key == "file") {
        std::string text;
        if (at_ < text_.size() && text_[at_] != '"') {
          return fail(tr("the {1} of a record is not a string", key));
        }
        if (!string(&text)) return false;
        if (key == "sha256") {
          if (!is_sha256_hex(text)) return fail(tr("a sha256 that is not 64 hexadecimal digits"));
          sha = std::move(text);
          has_sha = true;
        } else if (const auto found = lab_of_file(text); !found) {
          return fail(tr("'{1}' is no file name of a program", text));
        } else if (*found != lab_) {
          error_ = other_lab(*found, lab_);
          return false;
        }
      } else if (key == "variant") {
        if (!number()) return false;
        if (!parse_variant(number_)) return fail(tr("a variant that is not 0 to 65535"));
      } else if (!value(depth, key, false)) {
        return false;
      }
      skip_space();
      if (at_ == text_.size()) return fail_at_end();
      if (text_[at_] == '}') break;
      if (!take(',')) return false;
    }
    ++at_;
    if (!has_sha) {
      line_ = first_line;
      return fail(tr("a record without its sha256"));
    }
    mine_.insert(std::move(sha));
    return true;
  }

  std::string_view text_;
  Lab lab_;
  std::set<std::string>& mine_;
  std::size_t at_ = 0;
  std::size_t line_;
  std::string_view number_;
  bool program_seen_ = false;
  std::string error_;
};

std::size_t add_json_hashes(std::string_view text, std::size_t skipped_lines, Lab lab,
                            std::set<std::string>& hashes, std::string& error) {
  std::set<std::string> mine;
  KeyJson json(text, skipped_lines + 1, lab, mine);
  error = json.read();
  if (!error.empty()) return 0;
  hashes.insert(mine.begin(), mine.end());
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
  return add_csv_hashes(key_text, lab, hashes, error);
}

std::size_t add_variant_hashes(Lab lab, const YearVariants& which, std::set<std::string>& hashes) {
  std::set<std::string> mine;
  generate_class(lab, which.year, which.variants, [&](const VariantOutcome& outcome) {
    if (!outcome.failure) mine.insert(sha256_hex(outcome.text));
  });
  hashes.insert(mine.begin(), mine.end());
  return mine.size();
}

}  // namespace labgen
