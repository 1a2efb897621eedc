/*
 * Turns the text of an answer key, CSV or JSON, into one table of strings and the lab it belongs
 * to. read_key_table picks the reader by the first character that is not white space. For JSON, a
 * recursive parser passes fields and record ends to a KeyJsonRecords object, which here fills the
 * table as records go by; for CSV, the parsed rows are checked and the lab comes from the file
 * names. The result's ok is set after the last check, and rows gathered before a fault may remain,
 * so callers test ok first.
 */
#include "labgen/key_reader.h"

#include <cstdint>

#include "labgen/csv_text.h"
#include "labgen/messages.h"

namespace labgen {
namespace {

std::string not_a_key() { return tr("not an answer key that labgen wrote"); }

// A CSV key is matched to its lab through the prefix of the file names; the first lab in
// all_labs() order whose prefix fits wins.
std::optional<Lab> lab_of_file_name(std::string_view name) {
  for (const Lab lab : all_labs()) {
    if (name.starts_with(lab_info(lab).prefix)) return lab;
  }
  return std::nullopt;
}

// Writes a code point as one to four bytes, the first carrying the high bits and the later ones
// six bits each: 0x433 gives 0xd0 0xb3.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// The strict reader behind read_key_json: it counts lines as it skips white space (a string
// holds no line end), and stops at the first fault.
class KeyJson {
 public:
  KeyJson(std::string_view text, std::size_t first_line, KeyJsonRecords& records)
      : text_(text), records_(records), line_(first_line) {}

  // Starts at the top-level object and allows nothing but white space after it. The result is
  // moved out, so a reader serves for one call.
  KeyJsonRead read() {
    skip_space();
    if (object(0, true)) {
      skip_space();
      if (at_ != text_.size()) fail(tr("text after the end of the JSON"));
    }
    return std::move(read_);
  }

 private:
  // Bounds the recursion of value, object and list, so that a long run of "[" ends in an error and
  // does not exhaust the stack.
  static constexpr int kDeepest = 32;

  // Keeps the first fault and its place; a later call changes neither. It returns false so that a
  // parsing method can report and give up in one statement, and its callers pass that false up to
  // read.
  bool fail(KeyJsonFault fault) {
    if (read_.fault.what.empty()) {
      read_.fault = std::move(fault);
      read_.line = line_;
      // Counted from 1, while at_ counts from 0.
      read_.byte = at_ + 1;
    }
    return false;
  }
  bool fail(std::string what) { return fail(KeyJsonFault{std::move(what), false}); }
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

  // Skips white space before looking, so callers need not, and tells a text that ends here from
  // one with a wrong character.
  bool take(char c) {
    skip_space();
    if (at_ == text_.size()) return fail_at_end();
    if (text_[at_] != c) return fail(tr("'{1}' expected", std::string(1, c)));
    ++at_;
    return true;
  }

  // Four hexadecimal digits after "\u", into `code`.
  bool hex4(std::uint32_t& code) {
    if (at_ + 4 > text_.size()) return fail_at_end();
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = text_[at_++];
      // The digit's position in the list is its value, after capitals are folded: 'B' becomes 'b',
      // found at 11.
      const std::size_t digit =
          std::string_view("0123456789abcdef")
              .find(static_cast<char>(h >= 'A' && h <= 'F' ? h - 'A' + 'a' : h));
      if (digit == std::string_view::npos) {
        return fail(tr("a \\u escape that is not 4 hexadecimal digits"));
      }
      code = (code << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // A string, its characters into `out`; a pair of \u escapes of a surrogate pair is one
  // character.
  bool string(std::string& out) {
    if (!take('"')) return false;
    while (true) {
      if (at_ == text_.size()) return fail_at_end();
      const char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) {
        return fail(tr("a control character inside a string"));
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ == text_.size()) return fail_at_end();
      const char e = text_[at_++];
      // The two strings run in parallel: the position of the escape letter in the first picks the
      // character in the second, so 'n' at 5 gives a line feed. An addition to one needs its
      // partner at the same position in the other.
      constexpr std::string_view kEscaped = "\"\\/bfnrt";
      constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
      if (e == 'u') {
        std::uint32_t code = 0;
        if (!hex4(code)) return false;
        if (code >= 0xd800 && code < 0xdc00 && text_.substr(at_, 2) == "\\u") {
          at_ += 2;
          std::uint32_t low = 0;
          if (!hex4(low)) return false;
          code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        }
        append_utf8(out, code);
      } else if (const std::size_t which = kEscaped.find(e); which != std::string_view::npos) {
        out += kMeant[which];
      } else {
        return fail(tr("an unknown escape in a string"));
      }
    }
  }

  // A number, as written, into `out`.
  bool number(std::string& out) {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    // value sends each character that starts no other kind of value here, so this is also where a
    // stray letter or a "]" after a comma is refused.
    if (!digits()) return at_ == text_.size() ? fail_at_end() : fail(tr("a value expected"));
    // The comma expression steps past the point before it looks for digits, so "1.5" passes and
    // "1." is a bad number.
    if (at_ < text_.size() && text_[at_] == '.' && (++at_, !digits())) {
      return fail(tr("a bad number"));
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return fail(tr("a bad number"));
    }
    // The text is kept and not converted, so the digits the key wrote reach the table unchanged.
    out = std::string(text_.substr(start, at_ - start));
    return true;
  }

  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) == w) {
      at_ += w.size();
      return true;
    }
    // A text that stops inside the word counts as cut short, one that differs does not: "tr" at
    // the end gives the first message, "trx" the second.
    return text_.size() - at_ < w.size() && w.starts_with(text_.substr(at_))
               ? fail_at_end()
               : fail(tr("a value expected"));
  }

  // Any value, into `out`.
  bool value(int depth, KeyJsonValue& out) {
    using Kind = KeyJsonValue::Kind;
    skip_space();
    if (at_ == text_.size()) return fail_at_end();
    if (depth > kDeepest) return fail(tr("JSON nested too deep for a key"));
    const char c = text_[at_];
    out.text.clear();
    // The literals take the spelling of the CSV key (TRUE, FALSE, NA), so users of the table need
    // not know which form it was read from.
    const auto literal = [&](std::string_view w, Kind kind, std::string_view text) {
      out.kind = kind;
      out.text = text;
      return word(w);
    };
    switch (c) {
      // A nested object is checked and its members dropped: out.text stays empty.
      case '{': out.kind = Kind::kObject; return object(depth + 1, false);
      case '[': out.kind = Kind::kList; return list(depth + 1, out.text);
      case '"': out.kind = Kind::kString; return string(out.text);
      case 't': return literal("true", Kind::kBoolean, "TRUE");
      case 'f': return literal("false", Kind::kBoolean, "FALSE");
      case 'n': return literal("null", Kind::kNull, "NA");
      default: out.kind = Kind::kNumber; return number(out.text);
    }
  }

  // An object; at the top, its "program" goes to the records and its "variants" are records.
  bool object(int depth, bool top) {
    if (!take('{')) return false;
    skip_space();
    if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
    while (true) {
      std::string key;
      KeyJsonValue member;
      skip_space();
      if (!string(key) || !take(':')) return false;
      skip_space();
      // The records are handed on one by one here and not collected in a value. A "variants" that
      // is no array falls through to value, which leaves has_records untouched, and read_json_key
      // then refuses the key.
      if (top && key == "variants" && at_ < text_.size() && text_[at_] == '[') {
        if (!records(depth + 1)) return false;
      } else if (!value(depth, member)) {
        // The value is read inside this condition, so member is filled by the time the next branch
        // looks at it.
        return false;
      } else if (top && key == "program") {
        if (KeyJsonFault fault = records_.program(member); !fault.what.empty()) {
          return fail(std::move(fault));
        }
      }
      skip_space();
      if (at_ == text_.size()) return fail_at_end();
      if (text_[at_] == '}') return ++at_, true;
      if (!take(',')) return false;
    }
  }

  // A list; its items' texts space-separated into `text`.
  bool list(int depth, std::string& text) {
    if (!take('[')) return false;
    skip_space();
    if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
    while (true) {
      KeyJsonValue item;
      if (!value(depth, item)) return false;
      // ["X2", "X5"] becomes "X2 X5", the form a list has in a CSV key; an empty list gives an
      // empty text.
      text += (text.empty() ? "" : " ") + item.text;
      skip_space();
      if (at_ == text_.size()) return fail_at_end();
      if (text_[at_] == ']') return ++at_, true;
      if (!take(',')) return false;
    }
  }

  // The array "variants": each element that is an object is a record; others are read and
  // passed over.
  bool records(int depth) {
    if (!take('[')) return false;
    // Set before any element is read, so an empty array still counts as having records.
    read_.has_records = true;
    skip_space();
    if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
    while (true) {
      skip_space();
      KeyJsonValue other;
      if (at_ < text_.size() && text_[at_] == '{' ? !record(depth + 1) : !value(depth, other)) {
        return false;
      }
      skip_space();
      if (at_ == text_.size()) return fail_at_end();
      if (text_[at_] == ']') return ++at_, true;
      if (!take(',')) return false;
    }
  }

  // One file's record, a field at a time to the records.
  bool record(int depth) {
    skip_space();
    const std::size_t first_line = line_;
    if (!take('{')) return false;
    skip_space();
    // For "{}" the loop is skipped with at_ on the brace, which is also where the loop's break
    // leaves it; the single step after the loop covers both.
    bool empty = at_ < text_.size() && text_[at_] == '}';
    while (!empty) {
      std::string key;
      KeyJsonValue field;
      skip_space();
      if (!string(key) || !take(':') || !value(depth, field)) return false;
      if (KeyJsonFault fault = records_.field(key, field); !fault.what.empty()) {
        return fail(std::move(fault));
      }
      skip_space();
      if (at_ == text_.size()) return fail_at_end();
      if (text_[at_] == '}') break;
      if (!take(',')) return false;
    }
    ++at_;
    if (KeyJsonFault fault = records_.end_record(); !fault.what.empty()) {
      // A fault of the whole record is reported at the line where the record starts, not at the
      // one where it closes.
      line_ = first_line;
      return fail(std::move(fault));
    }
    return true;
  }

  // A view and a reference: the text and the records must outlive the reader.
  std::string_view text_;
  KeyJsonRecords& records_;
  std::size_t at_ = 0;
  std::size_t line_;
  KeyJsonRead read_;
};

// The records of a key's JSON as a table: the field names of the first record, which every
// record must have.
class TableOfRecords : public KeyJsonRecords {
 public:
  explicit TableOfRecords(KeyTable& table) : table_(table) {}

  std::optional<Lab> lab() const { return lab_; }

  // An unknown program is no fault at this point; lab_ stays empty and read_json_key refuses the
  // key once the text has been read.
  KeyJsonFault program(const KeyJsonValue& value) override {
    for (const Lab other : all_labs()) {
      if (value.text == lab_info(other).program) lab_ = other;
    }
    return {};
  }
  KeyJsonFault field(const std::string& name, const KeyJsonValue& value) override {
    names_.push_back(name);
    row_.push_back(value.text);
    return {};
  }
  // The first record sets the column names and later ones must repeat them in the same order,
  // which lets a column number serve for all rows. With two rows stored, a differing third gives
  // "record 3".
  KeyJsonFault end_record() override {
    if (table_.rows.empty()) {
      table_.names = names_;
    } else if (names_ != table_.names) {
      return {tr("record {1} has other fields than the first", table_.rows.size() + 1), true};
    }
    table_.rows.push_back(std::move(row_));
    // Both lists must start empty for the next record; a moved-from vector has no promised
    // content, so row_ is cleared as well.
    names_.clear();
    row_.clear();
    return {};
  }

 private:
  KeyTable& table_;
  std::optional<Lab> lab_;
  std::vector<std::string> names_;
  std::vector<std::string> row_;
};

// Accepts an empty "variants" array: the table then has neither names nor rows, so a caller has to
// check what column() returns before using it.
KeyTableRead read_json_key(std::string_view text) {
  KeyTableRead read;
  TableOfRecords records(read.table);
  const KeyJsonRead json = read_key_json(text, 1, records);
  if (!json.fault.what.empty()) {
    // A fault that concerns the key as a whole is shown without a byte position, which would say
    // nothing useful about a record's set of fields.
    read.error = json.fault.whole_key ? json.fault.what
                                      : tr("JSON byte {1}: {2}", json.byte, json.fault.what);
    return read;
  }
  if (!records.lab() || !json.has_records) {
    read.error = not_a_key();
    return read;
  }
  // Grading finds a record by its variant, and every file's record names it.
  if (!read.table.rows.empty() && (!read.table.column("variant") || !read.table.column("file"))) {
    read.error = tr("not an answer key that labgen wrote (no variant and file columns)");
    return read;
  }
  read.table.lab = *records.lab();
  read.ok = true;
  return read;
}

KeyTableRead read_csv_key(std::string_view text) {
  KeyTableRead read;
  const CsvText csv = parse_csv(text);
  if (!csv.ok) {
    read.error = csv.error;
    return read;
  }
  if (csv.records.empty()) {
    read.error = not_a_key();
    return read;
  }
  read.table.names = csv.records[0];
  const std::optional<std::size_t> file = read.table.column("file");
  if (!file || !read.table.column("variant")) {
    read.error = tr("not an answer key that labgen wrote (no variant and file columns)");
    return read;
  }
  std::optional<Lab> lab;
  // Record 0 is the header, so r + 1 is the row counted from 1 with the header included: the first
  // record is row 2. Empty records are passed over but still counted.
  for (std::size_t r = 1; r < csv.records.size(); ++r) {
    const CsvRecord& record = csv.records[r];
    if (record.empty()) continue;
    if (record.size() != read.table.names.size()) {
      read.error =
          tr("row {1} has {2} fields, not {3}", r + 1, record.size(), read.table.names.size());
      return read;
    }
    const std::optional<Lab> found = lab_of_file_name(record[*file]);
    // The first row settles the lab, and a file of another lab further down is refused, because
    // the table has room for one lab.
    if (!found || (lab && *lab != *found)) {
      read.error = tr("row {1}: '{2}' is no file of a lab program", r + 1, record[*file]);
      return read;
    }
    lab = found;
    read.table.rows.push_back(record);
  }
  // Still empty when no row was kept, so a key with nothing but its header ends here.
  if (!lab) {
    read.error = tr("the key holds no record");
    return read;
  }
  read.table.lab = *lab;
  read.ok = true;
  return read;
}

}  // namespace

// Compares names exactly and gives the first match if a name occurs twice.
std::optional<std::size_t> KeyTable::column(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

KeyJsonRead read_key_json(std::string_view text, std::size_t first_line, KeyJsonRecords& records) {
  return KeyJson(text, first_line, records).read();
}

KeyTableRead read_key_table(std::string_view text) {
  std::string_view rest = text;
  // The byte order mark and leading white space are removed in rest so that a "{" behind them is
  // seen; the CSV reader still gets the text as it came.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n' || rest.front() == '\r' ||
                           rest.front() == '\t')) {
    rest.remove_prefix(1);
  }
  if (rest.starts_with("{")) return read_json_key(rest);
  return read_csv_key(text);
}

}  // namespace labgen
