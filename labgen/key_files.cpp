#include "labgen/key_files.h"

#include <array>
#include <optional>

#include "labgen/csv_text.h"
#include "labgen/lab_kind.h"
#include "labgen/messages.h"

namespace labgen {
namespace {

bool is_hash(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::uint16_t> whole_number(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The program whose file names start as this one does ("Lab_1_07.txt" -> "lab1gen").
std::string program_of_file(std::string_view name) {
  for (const Lab lab : {Lab::kLab1, Lab::kLab5, Lab::kLab67}) {
    if (name.starts_with(lab_info(lab).prefix)) return std::string(lab_info(lab).program);
  }
  return "";
}

std::string no_columns() {
  return tr("not an answer key that labgen wrote (no variant, year, file and sha256 columns)");
}

// The checks that every record passes, whatever the key's form; "" when it passes.
std::string check_record(const KeyFile& file, const std::string& where) {
  if (!is_hash(file.sha256)) return tr("{1}: a sha256 that is not 64 hexadecimal digits", where);
  if (file.file.empty()) return tr("{1}: no file name", where);
  return "";
}

// -- CSV ---------------------------------------------------------------------------------------

KeyFiles read_csv(std::string_view text) {
  // Keys written before the conventions moved to a file of their own start with "#" lines.
  while (text.starts_with("#")) {
    const std::size_t end = text.find('\n');
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  KeyFiles out;
  enum Column { kStudent, kVariant, kYear, kFile, kSha256, kColumns };
  constexpr std::array<std::string_view, kColumns> kNames = {"student", "variant", "year", "file",
                                                             "sha256"};
  std::array<int, kColumns> at{-1, -1, -1, -1, -1};
  std::size_t needed = 0;
  const std::string csv_error = for_each_csv_record(text, [&](CsvRecord& record, std::size_t row) {
    if (row == 1) {
      for (std::size_t i = 0; i < record.size(); ++i) {
        for (std::size_t c = 0; c < kColumns; ++c) {
          if (record[i] == kNames[c] && at[c] < 0) at[c] = static_cast<int>(i);
        }
      }
      for (std::size_t c = kVariant; c < kColumns; ++c) {
        if (at[c] < 0) {
          out.error = no_columns();
          return false;
        }
        needed = std::max(needed, static_cast<std::size_t>(at[c]) + 1);
      }
      if (at[kStudent] >= 0) needed = std::max(needed, static_cast<std::size_t>(at[kStudent]) + 1);
      return true;
    }
    if (record.empty()) return true;
    const std::string where = tr("row {1}", row);
    if (record.size() < needed) {
      out.error = tr("{1} is short of fields", where);
      return false;
    }
    const auto field = [&](Column c) -> std::string& {
      return record[static_cast<std::size_t>(at[c])];
    };
    KeyFile file;
    if (at[kStudent] >= 0) file.student = field(kStudent);
    const auto variant = whole_number(field(kVariant));
    const auto year = whole_number(field(kYear));
    if (!variant || !year) {
      out.error = tr("{1}: a variant or a year that is no number from 0 to 65535", where);
      return false;
    }
    file.variant = *variant;
    file.year = *year;
    file.file = field(kFile);
    file.sha256 = field(kSha256);
    file.program = program_of_file(file.file);
    out.error = check_record(file, where);
    if (!out.error.empty()) return false;
    out.files.push_back(std::move(file));
    return true;
  });
  if (out.error.empty()) out.error = csv_error;
  if (out.error.empty() && at[kSha256] < 0) {
    out.error = no_columns();
  }
  if (!out.error.empty()) out.files.clear();
  return out;
}

// -- JSON --------------------------------------------------------------------------------------

// A reader of the JSON that labgen writes, strict enough to refuse what is no JSON: objects,
// arrays, strings with their escapes, numbers and the three literals.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool failed() const { return failed_; }
  void fail() { failed_ = true; }
  bool at_end() {
    skip_space();
    return pos_ == text_.size();
  }

  // Expects the character `c` (after any white space); false (and failed) when another comes.
  bool expect(char c) {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    failed_ = true;
    return false;
  }

  // True and past it when the next character is `c`.
  bool take(char c) {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // The members of an object, one at a time: `each(name)` reads the member's value.
  template <class Each>
  void object(Each&& each) {
    if (!expect('{')) return;
    if (take('}')) return;
    do {
      const std::optional<std::string> name = string();
      if (!name || !expect(':')) return fail();
      each(*name);
      if (failed_) return;
    } while (take(','));
    expect('}');
  }

  // The elements of an array, one at a time: `each()` reads the element.
  template <class Each>
  void array(Each&& each) {
    if (!expect('[')) return;
    if (take(']')) return;
    do {
      each();
      if (failed_) return;
    } while (take(','));
    expect(']');
  }

  std::optional<std::string> string() {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '"') return fail(), std::nullopt;
    std::string out;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (++pos_ >= text_.size()) break;
      switch (text_[pos_]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<unsigned> code = hex4();
          if (code && *code >= 0xD800 && *code < 0xDC00 && text_.substr(pos_ + 1, 2) == "\\u") {
            pos_ += 2;
            const std::optional<unsigned> low = hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) code.reset();
            else code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          if (!code) return fail(), std::nullopt;
          append_utf8(out, *code);
          break;
        }
        default:
          return fail(), std::nullopt;
      }
    }
    return fail(), std::nullopt;
  }

  // A number's text, as written.
  std::optional<std::string_view> number() {
    skip_space();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[pos_]) !=
                                      std::string_view::npos) {
      ++pos_;
    }
    if (pos_ == start) return fail(), std::nullopt;
    return text_.substr(start, pos_ - start);
  }

  // Any value, read and let go.
  void skip() {
    skip_space();
    if (pos_ >= text_.size()) return fail();
    const char c = text_[pos_];
    if (c == '{') return object([&](const std::string&) { skip(); });
    if (c == '[') return array([&] { skip(); });
    if (c == '"') {
      string();
      return;
    }
    for (const std::string_view word : {"true", "false", "null"}) {
      if (text_.substr(pos_, word.size()) == word) {
        pos_ += word.size();
        return;
      }
    }
    number();
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Four hexadecimal digits after "\u" (pos_ on the "u"), leaving pos_ on the last digit.
  std::optional<unsigned> hex4() {
    if (pos_ + 4 >= text_.size()) return std::nullopt;
    unsigned code = 0;
    for (int i = 1; i <= 4; ++i) {
      const char c = text_[pos_ + static_cast<std::size_t>(i)];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      code = code * 16 + static_cast<unsigned>(digit);
    }
    pos_ += 4;
    return code;
  }

  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

KeyFiles read_json(std::string_view text) {
  KeyFiles out;
  JsonReader json(text);
  std::string program;
  bool has_variants = false;
  json.object([&](const std::string& name) {
    if (name == "program") {
      program = json.string().value_or("");
    } else if (name == "variants") {
      has_variants = true;
      json.array([&] {
        KeyFile file;
        bool has_variant = false;
        bool has_year = false;
        json.object([&](const std::string& field) {
          if (field == "student" || field == "file" || field == "sha256") {
            const std::string value = json.string().value_or("");
            (field == "student" ? file.student : field == "file" ? file.file : file.sha256) =
                value;
          } else if (field == "variant" || field == "year") {
            const auto number = whole_number(json.number().value_or(""));
            if (!number) return json.fail();
            (field == "variant" ? has_variant : has_year) = true;
            (field == "variant" ? file.variant : file.year) = *number;
          } else {
            json.skip();
          }
        });
        if (json.failed()) return;
        const std::string where = tr("record {1}", out.files.size() + 1);
        if (!has_variant || !has_year) {
          out.error = tr("{1}: no variant or no year", where);
        } else {
          out.error = check_record(file, where);
        }
        if (!out.error.empty()) return json.fail();
        file.program = program.empty() ? program_of_file(file.file) : program;
        out.files.push_back(std::move(file));
      });
    } else {
      json.skip();
    }
  });
  if (json.failed() || !json.at_end()) {
    if (out.error.empty()) out.error = tr("not an answer key that labgen wrote (no JSON)");
  } else if (!has_variants) {
    out.error = tr("not an answer key that labgen wrote (no \"variants\")");
  }
  if (!out.error.empty()) out.files.clear();
  return out;
}

}  // namespace

KeyFiles read_key_files(std::string_view key_text) {
  std::string_view text = key_text;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\n' ||
                                 text[first] == '\r' || text[first] == '\t')) {
    ++first;
  }
  if (first < text.size() && text[first] == '{') return read_json(text);
  return read_csv(key_text);
}

std::vector<KeyFile> files_with_hash(const KeyFiles& files, std::string_view sha256) {
  std::vector<KeyFile> found;
  for (const KeyFile& file : files.files) {
    if (file.sha256 == sha256) found.push_back(file);
  }
  return found;
}

}  // namespace labgen
