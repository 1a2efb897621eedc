/*
 * Splits CSV text into records of fields in one forward pass, and quotes fields for writing.
 * CsvReader picks the separator once, from the first record, and next() then moves one position
 * through the text, so records come in order and none comes twice. A fault stays set and ends the
 * reading for good, which lets for_each_csv_record ask for the error once its loop is over.
 * parse_csv runs on that loop and keeps either all the records or none.
 */
#include "labgen/csv_text.h"

#include <array>

#include "labgen/messages.h"

namespace labgen {
namespace {

// The separator that the first record holds most of, outside quotes; a comma on a tie with it
// or when there is none.
char first_record_separator(std::string_view text) {
  std::array<std::size_t, 3> counts{};  // ',' ';' TAB
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;  // a doubled quote toggles twice
    } else if (!quoted && (c == '\n' || c == '\r')) {
      break;
    } else if (!quoted) {
      if (c == ',') ++counts[0];
      if (c == ';') ++counts[1];
      if (c == '\t') ++counts[2];
    }
  }
  char best = ',';
  std::size_t most = counts[0];
  // Only a strictly larger count changes the choice: "a;b;c,d" has two semicolons against one
  // comma and gives ';', while "a,b;c" ties and stays with the comma.
  if (counts[1] > most) {
    best = ';';
    most = counts[1];
  }
  if (counts[2] > most) best = '\t';
  return best;
}

}  // namespace

CsvReader::CsvReader(std::string_view text) : text_(text), most_fields_(kMostCsvFields) {
  // The mark has to go before the first field is read, or its bytes would count as text and a
  // quote right after it would not open a quoted field.
  if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
  separator_ = first_record_separator(text_);
}

bool CsvReader::next(CsvRecord& record) {
  record.clear();
  if (fault_ != Fault::kNone || at_ >= text_.size()) return false;
  // Counted before reading, so that a fault carries the number of the record it lies in; blank
  // lines take a number too.
  ++number_;
  std::string field;
  bool any = false;  // the record has a character or a quote, beside separators
  const auto blank = [&](char c) { return (c == ' ' || c == '\t') && c != separator_; };
  const auto end_field = [&] {
    // With a limit of 3, the end of the fourth field faults here, before that field is stored.
    if (record.size() == most_fields_) {
      fault_ = Fault::kTooManyFields;
      return false;
    }
    record.push_back(std::move(field));
    field.clear();
    return true;
  };
  while (at_ < text_.size()) {
    const char c = text_[at_++];
    // A quote opens a quoted field only while nothing but blanks stands before it; in 5" it is an
    // ordinary character.
    if (c == '"' && field.find_first_not_of(" \t") == std::string::npos) {
      // A quoted field; the spaces before its quote are no part of it.
      field.clear();
      any = true;
      bool closed = false;
      while (at_ < text_.size()) {
        const char q = text_[at_++];
        if (q != '"') {
          field += q;
        } else if (at_ < text_.size() && text_[at_] == '"') {
          field += '"';
          ++at_;
        } else {
          closed = true;
          break;
        }
      }
      if (!closed) {
        fault_ = Fault::kOpenQuote;
        record.clear();
        return false;
      }
      // Spaces after the closing quote are dropped too; anything else is kept as written.
      std::size_t after = at_;
      while (after < text_.size() && blank(text_[after])) ++after;
      // With "ab" c the position stays just behind the closing quote, so the main loop appends the
      // rest and the field becomes ab c.
      if (after == text_.size() || text_[after] == separator_ || text_[after] == '\n' ||
          text_[after] == '\r') {
        at_ = after;
      }
    } else if (c == separator_) {
      if (!end_field()) return false;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
      break;
    } else {
      field += c;
      any = true;
    }
  }
  if (!end_field()) return false;
  // An empty record still returns true, since false would end the caller's loop at the first blank
  // line. A quoted empty field has set the flag and is kept.
  if (!any) record.clear();
  return true;
}

std::string CsvReader::error() const {
  switch (fault_) {
    case Fault::kNone: return "";
    case Fault::kOpenQuote: return tr("record {1}: a quoted field is not closed", number_);
    case Fault::kTooManyFields:
      return tr_n("record {1} has more than {2} field", "record {1} has more than {2} fields",
                  most_fields_, number_, most_fields_);
  }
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

std::string for_each_csv_record(std::string_view text,
                                const std::function<bool(CsvRecord&, std::size_t)>& take) {
  CsvReader reader(text);
  CsvRecord record;
  while (reader.next(record)) {
    if (!take(record, reader.number())) return "";
  }
  return reader.error();
}

}  // namespace labgen
