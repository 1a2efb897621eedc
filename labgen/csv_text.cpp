#include "labgen/csv_text.h"

namespace labgen {

CsvText parse_csv(std::string_view text) {
  CsvText csv;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t first_end = text.find('\n');
  const std::string_view first_line = text.substr(0, first_end);
  const char separator =
      first_line.find(',') == std::string_view::npos && first_line.find(';') != std::string_view::npos
          ? ';'
          : ',';
  CsvRecord record;
  std::string field;
  bool quoted = false;     // inside a quoted field
  bool any = false;        // the record has a character or a quote, beside separators
  bool started = false;    // the record has anything at all
  const auto end_record = [&] {
    record.push_back(std::move(field));
    field.clear();
    if (!any) record.clear();
    csv.records.push_back(std::move(record));
    record.clear();
    any = false;
    started = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = true;
      any = true;
    } else if (c == separator) {
      record.push_back(std::move(field));
      field.clear();
      started = true;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      end_record();
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) {
    csv.error = "record " + std::to_string(csv.records.size() + 1) + ": a quoted field is not closed";
    csv.records.clear();
    return csv;
  }
  if (any || started) end_record();
  csv.ok = true;
  return csv;
}

int csv_column(const CsvText& csv, std::string_view name) {
  if (csv.records.empty()) return -1;
  const CsvRecord& names = csv.records.front();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace labgen
