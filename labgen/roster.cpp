#include "labgen/roster.h"

#include <array>
#include <cstdio>
#include <map>

#include "labgen/csv_text.h"
#include "labgen/messages.h"
#include "labgen/unicode_text.h"
#include "labgen/variant_list.h"

namespace labgen {
namespace {

constexpr std::size_t kLongestName = 100;
constexpr std::size_t kMostStudents = 65536;  // as many as there are variants

// The headers of the column of names, in the order in which one is preferred to another when
// a roster has several.
constexpr std::array<std::string_view, 8> kNameHeaders = {
    "student", "студент", "full name", "фио", "ф.и.о.", "фамилия и.о.", "name", "фамилия"};
constexpr std::array<std::string_view, 2> kVariantHeaders = {"variant", "вариант"};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A header as it is compared: spaces around it dropped, in lower case.
std::string header_key(std::string_view header) {
  const std::optional<std::u32string> chars = utf8_to_code_points(trimmed(header));
  if (!chars) return std::string(header);
  std::u32string lower = *chars;
  for (char32_t& c : lower) c = folded_case(c);
  return code_points_to_utf8(lower);
}

template <std::size_t N>
int rank_in(const std::array<std::string_view, N>& headers, const std::string& key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (headers[i] == key) return static_cast<int>(i);
  }
  return -1;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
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

// A name for a message, with its invisible characters shown as <U+200B>.
std::string shown_name(std::string_view name) {
  const std::optional<std::u32string> chars = utf8_to_code_points(name);
  if (!chars) return std::string(name);
  std::string out;
  for (const char32_t c : *chars) {
    if (is_hidden_character(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
      out += code;
    } else {
      out += code_points_to_utf8(std::u32string_view(&c, 1));
    }
  }
  return out;
}

// The roster's text in UTF-8, from whichever encoding it has; "" in `error` or why it has none.
std::string roster_text(std::string_view bytes, bool& windows_1251, std::string& error) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    if (!is_utf8(bytes)) error = tr("its text is not UTF-8 after a UTF-8 byte order mark");
    return std::string(bytes);
  }
  const bool little = bytes.starts_with("\xFF\xFE");
  if (little || bytes.starts_with("\xFE\xFF")) {
    std::optional<std::string> text = utf16_to_utf8(bytes.substr(2), !little);
    if (!text) {
      error = tr("its text is not UTF-16 after a UTF-16 byte order mark");
      return {};
    }
    return std::move(*text);
  }
  if (is_utf8(bytes)) return std::string(bytes);
  windows_1251 = true;
  return windows1251_to_utf8(bytes);
}

std::string quoted_list(const CsvRecord& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += tr("'{1}'", shown_name(trimmed(fields[i])));  // quotes as the language writes them
  }
  return out;
}

// Two rows whose names would be one folder.
std::string clash_message(const RosterEntry& first, const RosterEntry& second) {
  if (first.student == second.student) {
    return tr("row {1}: the name '{2}' is a duplicate of row {3}", second.row,
              shown_name(second.student), first.row);
  }
  if (first.folder == second.folder) {
    return tr("rows {1} and {2}: '{3}' and '{4}' would both be the folder '{5}'", first.row,
              second.row, shown_name(first.student), shown_name(second.student), first.folder);
  }
  return tr(
      "rows {1} and {2}: '{3}' and '{4}' would be one folder on systems that ignore case "
      "(Windows, macOS)",
      first.row, second.row, shown_name(first.student), shown_name(second.student));
}

// A fault of the CSV by the roster's numbering: "row 4: a quoted field is not closed".
std::string csv_fault(const CsvReader& reader) {
  if (reader.fault() == CsvReader::Fault::kOpenQuote) {
    return tr("row {1}: a quoted field is not closed", reader.number());
  }
  return tr("row {1} has more than {2} fields", reader.number(), reader.most_fields());
}

}  // namespace

std::string spreadsheet_text(std::string_view bytes, bool& windows_1251, std::string& error) {
  return roster_text(bytes, windows_1251, error);
}

StudentFolder student_folder_name(std::string_view name) {
  StudentFolder result;
  if (name.empty()) {
    result.refusal = tr("it is empty");
    return result;
  }
  const std::optional<std::u32string> chars = utf8_to_code_points(name);
  if (!chars) {
    result.refusal = tr("it is not UTF-8");
    return result;
  }
  if (name.size() > kLongestName) {
    result.refusal = tr("it is longer than {1} bytes", kLongestName);
    return result;
  }
  for (const char32_t c : *chars) {
    if (is_hidden_character(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      result.refusal = tr("it holds an invisible or control character, {1}", code);
      return result;
    }
  }
  if (name.find_first_of("/\\") != std::string_view::npos) {
    result.refusal = tr("it holds a path separator");
    return result;
  }
  if (name.front() == '.') {
    result.refusal = tr("it starts with a dot");
    return result;
  }
  std::u32string folder = composed(*chars);
  for (char32_t& c : folder) {
    if (c < 0x80 &&
        std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      c = '_';
    }
  }
  while (!folder.empty() && (folder.back() == '.' || folder.back() == ' ')) folder.pop_back();
  result.folder = code_points_to_utf8(folder);
  if (windows_device_name(result.folder)) {
    result.refusal = tr("it is the name of a device on Windows");
    result.folder.clear();
  }
  return result;
}

std::string folder_identity(std::string_view folder) {
  const std::optional<std::u32string> chars = utf8_to_code_points(folder);
  if (!chars) return std::string(folder);
  return code_points_to_utf8(folded_name(*chars));
}

namespace {

// The roster's columns: the names', the variants' (-1 for none), and the others, each with its
// index and name, that the key carries.
struct RosterColumns {
  int student = -1;
  int variant = -1;
  std::vector<std::pair<std::size_t, std::string>> others;
};

// The columns that the roster's first line names. A roster of one column under no known header
// is that column, its header kept in `unknown_header`.
RosterColumns roster_columns(const CsvRecord& headers, std::string& unknown_header) {
  RosterColumns columns;
  int student_rank = -1;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const std::string key = header_key(headers[i]);
    const int rank = rank_in(kNameHeaders, key);
    if (rank >= 0 && (columns.student < 0 || rank < student_rank)) {
      columns.student = static_cast<int>(i);
      student_rank = rank;
    }
    if (rank_in(kVariantHeaders, key) >= 0 && columns.variant < 0) {
      columns.variant = static_cast<int>(i);
    }
  }
  if (columns.student < 0 && headers.size() == 1 && columns.variant < 0) {
    columns.student = 0;
    unknown_header = std::string(trimmed(headers[0]));
  }
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const std::string name(trimmed(headers[i]));
    if (static_cast<int>(i) != columns.student && static_cast<int>(i) != columns.variant &&
        !name.empty()) {
      columns.others.emplace_back(i, name);
    }
  }
  return columns;
}

// Why the first line names no column of students' names.
std::string no_name_column(const CsvRecord& headers) {
  std::string understood;
  for (std::size_t i = 0; i < kNameHeaders.size(); ++i) {
    understood += (i == 0 ? "" : ", ") + std::string(kNameHeaders[i]);
  }
  return headers.empty() ? tr("row 1: the line of column names is blank")
                         : tr("row 1: no column of students' names among {1}; name the column of "
                              "names one of {2}, in any case",
                              quoted_list(headers), understood);
}

// Reads the rows after the first line into `roster.entries`, one student each, blank lines
// skipped: "" or why the roster is refused, with its row.
class RosterRows {
 public:
  RosterRows(const RosterColumns& columns, std::size_t header_fields)
      : columns_(columns), header_fields_(header_fields) {}

  // Adds the student of `record`, row `row` of the reader; "" or why the row is refused.
  std::string add(const CsvReader& reader, const CsvRecord& record, Roster& roster) {
    const std::size_t row = reader.number();
    for (std::size_t i = header_fields_; i < record.size(); ++i) {
      if (trimmed(record[i]).empty()) continue;
      const std::string separator = reader.separator() == '\t'
                                        ? tr("a TAB")
                                        : tr("'{1}'", std::string(1, reader.separator()));
      return tr(
          "row {1}: {2} fields, but the line of column names has {3}; a name with "
          "{4} in it goes in double quotes (\"Ivanov, Ivan\")",
          row, record.size(), header_fields_, separator);
    }
    const auto field = [&](int column) -> std::string_view {
      return column >= 0 && static_cast<std::size_t>(column) < record.size()
                 ? trimmed(record[static_cast<std::size_t>(column)])
                 : std::string_view{};
    };
    if (roster.entries.size() == kMostStudents) {
      return tr("row {1}: more than {2} students, one for each variant at most", row,
                kMostStudents);
    }
    RosterEntry entry;
    entry.row = row;
    entry.student = std::string(field(columns_.student));
    StudentFolder folder = student_folder_name(entry.student);
    if (!folder.refusal.empty()) {
      return entry.student.empty() ? tr("row {1}: the name is empty", row)
                                   : tr("row {1}: the name '{2}' cannot be a folder: {3}", row,
                                        shown_name(entry.student), folder.refusal);
    }
    entry.folder = std::move(folder.folder);
    const auto [where, fresh] =
        students_of_folders_.emplace(folder_identity(entry.folder), roster.entries.size());
    if (!fresh) return clash_message(roster.entries[where->second], entry);
    if (const std::string_view variant = field(columns_.variant); !variant.empty()) {
      entry.variant = parse_variant(variant);
      if (!entry.variant) {
        return tr("row {1}: '{2}' is not a variant number from 0 to 65535", row, variant);
      }
    }
    for (const auto& [column, name] : columns_.others) {
      entry.columns.emplace_back(name, std::string(field(static_cast<int>(column))));
    }
    roster.entries.push_back(std::move(entry));
    return {};
  }

 private:
  const RosterColumns& columns_;
  std::size_t header_fields_;
  std::map<std::string, std::size_t> students_of_folders_;  // by folder_identity
};

}  // namespace

Roster parse_roster(std::string_view bytes) {
  Roster roster;
  const std::string text = roster_text(bytes, roster.windows_1251, roster.error);
  if (!roster.error.empty()) return roster;
  CsvReader reader(text);
  CsvRecord record;
  if (!reader.next(record)) {
    roster.error = reader.fault() == CsvReader::Fault::kNone ? tr("no line of column names")
                                                             : csv_fault(reader);
    return roster;
  }
  const CsvRecord headers = record;
  const RosterColumns columns = roster_columns(headers, roster.unknown_header);
  if (columns.student < 0) {
    roster.error = no_name_column(headers);
    return roster;
  }
  RosterRows rows(columns, headers.size());
  while (reader.next(record)) {
    if (record.empty()) continue;  // a blank line
    roster.error = rows.add(reader, record, roster);
    if (!roster.error.empty()) break;
  }
  if (roster.error.empty() && reader.fault() != CsvReader::Fault::kNone) {
    roster.error = csv_fault(reader);
  }
  if (!roster.error.empty()) {
    roster.entries.clear();
    return roster;
  }
  if (roster.entries.empty()) {
    roster.error = tr("no student");
    return roster;
  }
  roster.ok = true;
  return roster;
}

const RosterEntry* student_named_as(const std::vector<RosterEntry>& students,
                                    std::string_view file_name) {
  const std::string identity = folder_identity(file_name);
  for (const RosterEntry& student : students) {
    if (folder_identity(student.folder) == identity) return &student;
  }
  return nullptr;
}

}  // namespace labgen
