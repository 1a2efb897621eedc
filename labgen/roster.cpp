#include "labgen/roster.h"

#include <map>

#include "labgen/csv_text.h"
#include "labgen/variant_list.h"

namespace labgen {
namespace {

constexpr std::size_t kLongestName = 100;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned code = 0;
    if (byte < 0x80) {
      length = 1;
      code = byte;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code = byte & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Windows opens a device, not a file, for these names in any folder, in any case, also with an
// extension ("con.txt") or spaces before the dot ("nul .txt"). The superscript digits are the
// UTF-8 of ¹ ² ³, which Windows takes as COM and LPT ports too.
bool windows_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const std::string lower = lower_ascii(stem);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  const std::string_view word(lower);
  if (word.substr(0, 3) != "com" && word.substr(0, 3) != "lpt") return false;
  const std::string_view port = word.substr(3);
  return (port.size() == 1 && port[0] >= '1' && port[0] <= '9') || port == "\xC2\xB9" ||
         port == "\xC2\xB2" || port == "\xC2\xB3";
}

}  // namespace

std::string unsafe_folder_name(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name == "." || name == "..") return "the name '" + std::string(name) + "' names a folder";
  if (!valid_utf8(name)) return "a name that is not UTF-8";
  const std::string quoted = "the name '" + std::string(name) + "'";
  if (name.size() > kLongestName) {
    return quoted + " is longer than " + std::to_string(kLongestName) + " bytes";
  }
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "a name with a control character";
  }
  if (name.find_first_of("/\\:") != std::string_view::npos) {
    return quoted + " holds a path separator";
  }
  if (name.front() == '.') return quoted + " starts with a dot";
  // Windows drops a trailing dot or space from a folder name ("Anna." would be "Anna"), and
  // a class must get the same folders on every system, so these are refused everywhere.
  if (name.back() == '.') return quoted + " ends in a dot, which Windows drops";
  if (name.back() == ' ') return quoted + " ends in a space, which Windows drops";
  if (windows_device_name(name)) return quoted + " is the name of a device on Windows";
  return {};
}

Roster parse_roster(std::string_view bytes) {
  Roster roster;
  bool named = false;  // the line of column names was read
  int student_column = -1;
  int variant_column = -1;
  std::vector<std::pair<std::size_t, std::string>> other_columns;  // index and name
  std::map<std::string, std::size_t> rows_of_names;  // in lower case, for folders that ignore case
  // One record at a time: a roster's blank lines cost nothing.
  const std::string csv_error = for_each_csv_record(bytes, [&](CsvRecord& record,
                                                               std::size_t row) {
    if (!named) {
      named = true;
      for (std::size_t i = 0; i < record.size(); ++i) {
        const std::string name = lower_ascii(trimmed(record[i]));
        if (name == "student" && student_column < 0) student_column = static_cast<int>(i);
        if (name == "variant" && variant_column < 0) variant_column = static_cast<int>(i);
      }
      for (std::size_t i = 0; i < record.size(); ++i) {
        const std::string name(trimmed(record[i]));
        if (static_cast<int>(i) != student_column && static_cast<int>(i) != variant_column &&
            !name.empty()) {
          other_columns.emplace_back(i, name);
        }
      }
      if (student_column < 0) roster.error = "row 1: no column named 'student'";
      return roster.error.empty();
    }
    if (record.empty()) return true;  // a blank line
    const std::string at = "row " + std::to_string(row) + ": ";
    const auto field = [&](int column) -> std::string_view {
      return column >= 0 && static_cast<std::size_t>(column) < record.size()
                 ? trimmed(record[static_cast<std::size_t>(column)])
                 : std::string_view{};
    };
    RosterEntry entry;
    entry.row = row;
    entry.student = std::string(field(student_column));
    if (const std::string why = unsafe_folder_name(entry.student); !why.empty()) {
      roster.error = at + why + ", which cannot be a folder of its own";
      return false;
    }
    const auto [where, fresh] = rows_of_names.emplace(lower_ascii(entry.student), entry.row);
    if (!fresh) {
      roster.error = at + "the name '" + entry.student + "' is a duplicate of row " +
                     std::to_string(where->second);
      return false;
    }
    if (const std::string_view text = field(variant_column); !text.empty()) {
      entry.variant = parse_variant(text);
      if (!entry.variant) {
        roster.error = at + "'" + std::string(text) + "' is not a variant number from 0 to 65535";
        return false;
      }
    }
    for (const auto& [column, name] : other_columns) {
      entry.columns.emplace_back(name, std::string(field(static_cast<int>(column))));
    }
    roster.entries.push_back(std::move(entry));
    return true;
  });
  if (!csv_error.empty() || !roster.error.empty()) {
    if (roster.error.empty()) roster.error = csv_error;
    roster.entries.clear();
    return roster;
  }
  if (!named) {
    roster.error = "no line of column names";
    return roster;
  }
  if (roster.entries.empty()) {
    roster.error = "no student";
    return roster;
  }
  roster.ok = true;
  return roster;
}

}  // namespace labgen
