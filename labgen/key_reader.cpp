#include "labgen/key_reader.h"

#include <cstdint>

#include "labgen/csv_text.h"
#include "labgen/messages.h"

namespace labgen {
namespace {

std::string not_a_key() { return tr("not an answer key that labgen wrote"); }

std::optional<Lab> lab_of_file_name(std::string_view name) {
  for (const Lab lab : all_labs()) {
    if (name.starts_with(lab_info(lab).prefix)) return lab;
  }
  return std::nullopt;
}

// A JSON reader for the key's own shape: values are kept as the CSV key writes them.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  void space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool take(char c) {
    space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(tr("'{1}' expected", std::string(1, c)));
  }
  bool at_end() {
    space();
    return at_ == text_.size();
  }

  std::string string() {
    space();
    std::string out;
    if (at_ >= text_.size() || text_[at_] != '"') {
      fail(tr("a string expected"));
      return out;
    }
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) break;
      c = text_[at_++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          std::uint32_t code = hex4();
          if (code >= 0xd800 && code < 0xdc00 && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            const std::uint32_t low = hex4();
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          }
          append_utf8(out, code);
          break;
        }
        default: out += c;
      }
    }
    if (at_ >= text_.size()) {
      fail(tr("a string is not closed"));
      return out;
    }
    ++at_;
    return out;
  }

  // A scalar or an array of scalars, as the CSV key writes it.
  std::string value() {
    space();
    if (at_ >= text_.size()) {
      fail(tr("a value expected"));
      return {};
    }
    const char c = text_[at_];
    if (c == '"') return string();
    if (c == '[') {
      ++at_;
      std::string out;
      if (take(']')) return out;
      do {
        const std::string item = value();
        if (failed()) return {};
        out += (out.empty() ? "" : " ") + item;
      } while (take(','));
      expect(']');
      return out;
    }
    if (c == '{') {
      skip_object();
      return {};
    }
    const std::size_t start = at_;
    while (at_ < text_.size() &&
           std::string_view(",]} \n\r\t").find(text_[at_]) == std::string_view::npos) {
      ++at_;
    }
    const std::string_view word = text_.substr(start, at_ - start);
    if (word == "true") return "TRUE";
    if (word == "false") return "FALSE";
    if (word == "null") return "NA";
    if (word.empty()) fail(tr("a value expected"));
    return std::string(word);
  }

  void skip_object() {
    expect('{');
    if (take('}')) return;
    do {
      string();
      expect(':');
      value();
      if (failed()) return;
    } while (take(','));
    expect('}');
  }

  void fail(std::string why) {
    if (error_.empty()) error_ = tr("JSON byte {1}: {2}", at_ + 1, why);
  }

 private:
  std::uint32_t hex4() {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = at_ < text_.size() ? text_[at_++] : '?';
      code <<= 4;
      if (h >= '0' && h <= '9')
        code |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        code |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        code |= static_cast<std::uint32_t>(h - 'A' + 10);
      else
        fail(tr("a bad \\u escape"));
    }
    return code;
  }
  static void append_utf8(std::string& out, std::uint32_t code) {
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

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

KeyTableRead read_json_key(std::string_view text) {
  KeyTableRead read;
  JsonReader json(text);
  std::optional<Lab> lab;
  bool records = false;
  json.expect('{');
  if (!json.take('}')) {
    do {
      const std::string name = json.string();
      json.expect(':');
      if (json.failed()) break;
      if (name == "program") {
        const std::string program = json.value();
        for (const Lab other : all_labs()) {
          if (program == lab_info(other).program) lab = other;
        }
      } else if (name == "variants") {
        records = true;
        json.expect('[');
        if (json.take(']')) continue;
        do {
          std::vector<std::string> names;
          std::vector<std::string> row;
          json.expect('{');
          if (!json.take('}')) {
            do {
              names.push_back(json.string());
              json.expect(':');
              row.push_back(json.value());
              if (json.failed()) break;
            } while (json.take(','));
            json.expect('}');
          }
          if (json.failed()) break;
          if (read.table.rows.empty()) {
            read.table.names = names;
          } else if (names != read.table.names) {
            read.error =
                tr("record {1} has other fields than the first", read.table.rows.size() + 1);
            return read;
          }
          read.table.rows.push_back(std::move(row));
        } while (json.take(','));
        json.expect(']');
      } else {
        json.value();
      }
    } while (!json.failed() && json.take(','));
    json.expect('}');
  }
  if (json.failed() || !json.at_end()) {
    read.error = json.failed() ? json.error() : not_a_key();
    return read;
  }
  if (!lab || !records) {
    read.error = not_a_key();
    return read;
  }
  read.table.lab = *lab;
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
  for (std::size_t r = 1; r < csv.records.size(); ++r) {
    const CsvRecord& record = csv.records[r];
    if (record.empty()) continue;
    if (record.size() != read.table.names.size()) {
      read.error =
          tr("row {1} has {2} fields, not {3}", r + 1, record.size(), read.table.names.size());
      return read;
    }
    const std::optional<Lab> found = lab_of_file_name(record[*file]);
    if (!found || (lab && *lab != *found)) {
      read.error = tr("row {1}: '{2}' is no file of a lab program", r + 1, record[*file]);
      return read;
    }
    lab = found;
    read.table.rows.push_back(record);
  }
  if (!lab) {
    read.error = tr("the key holds no record");
    return read;
  }
  read.table.lab = *lab;
  read.ok = true;
  return read;
}

}  // namespace

std::optional<std::size_t> KeyTable::column(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

KeyTableRead read_key_table(std::string_view text) {
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n' || rest.front() == '\r' ||
                           rest.front() == '\t')) {
    rest.remove_prefix(1);
  }
  if (rest.starts_with("{")) return read_json_key(rest);
  return read_csv_key(text);
}

}  // namespace labgen
