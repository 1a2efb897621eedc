#include "labgen/csv_text.h"

namespace labgen {

std::string for_each_csv_record(std::string_view text,
                                const std::function<bool(CsvRecord&, std::size_t)>& take) {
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
  std::size_t number = 0;  // of the records handed on
  const auto end_record = [&] {
    record.push_back(std::move(field));
    field.clear();
    if (!any) record.clear();
    const bool more = take(record, ++number);
    record.clear();
    any = false;
    started = false;
    return more;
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
      if (!end_record()) return "";
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) return "record " + std::to_string(number + 1) + ": a quoted field is not closed";
  if (any || started) end_record();
  return "";
}

CsvText parse_csv(std::string_view text) {
  CsvText csv;
  csv.error = for_each_csv_record(text, [&](CsvRecord& record, std::size_t) {
    csv.records.push_back(std::move(record));
    return true;
  });
  csv.ok = csv.error.empty();
  if (!csv.ok) csv.records.clear();
  return csv;
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace labgen
