/*
 * Turns the text of an answer key into a list of file records and finds records in it by hash. The
 * key is first read as a table of strings, then the needed columns are looked up once and each row
 * is converted and checked. The result is all or nothing: a bad record empties the list and leaves
 * an error that names it.
 */
#include "labgen/key_files.h"

#include <optional>

#include "labgen/key_reader.h"
#include "labgen/lab_kind.h"
#include "labgen/messages.h"
#include "labgen/sha256.h"
#include "labgen/variant_list.h"

namespace labgen {

KeyFiles read_key_files(std::string_view key_text) {
  KeyFiles out;
  const KeyTableRead read = read_key_table(key_text);
  if (!read.ok) {
    out.error = read.error;
    return out;
  }
  const KeyTable& table = read.table;
  const auto variant = table.column("variant");
  const auto year = table.column("year");
  const auto file = table.column("file");
  const auto sha256 = table.column("sha256");
  const auto student = table.column("student");
  if (!variant || !year || !file || !sha256) {
    out.error =
        tr("not an answer key that labgen wrote (no variant, year, file and sha256 columns)");
    return out;
  }
  const std::string program(lab_info(table.lab).program);
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    // The column numbers fit this row because read_key_table refuses rows whose fields do not
    // match the header or the first record.
    const std::vector<std::string>& row = table.rows[r];
    const std::string where = tr("record {1}", r + 1);
    KeyFile entry;
    // A year is read as a variant is: digits only, up to 65535.
    const auto v = parse_variant(row[*variant]);
    const auto y = parse_variant(row[*year]);
    if (!v || !y) {
      out.error = tr("{1}: a variant or a year that is no number from 0 to 65535", where);
    } else if (!is_sha256_hex(row[*sha256])) {
      out.error = tr("{1}: a sha256 that is not 64 hexadecimal digits", where);
    }
    if (!out.error.empty()) {
      out.files.clear();
      return out;
    }
    entry.variant = *v;
    entry.year = *y;
    entry.file = row[*file];
    entry.sha256 = row[*sha256];
    entry.program = program;
    if (student) entry.student = row[*student];
    out.files.push_back(std::move(entry));
  }
  return out;
}

// Gives copies, and more than one when several records share a hash; the comparison is exact,
// letter case included.
std::vector<KeyFile> files_with_hash(const KeyFiles& files, std::string_view sha256) {
  std::vector<KeyFile> found;
  for (const KeyFile& file : files.files) {
    if (file.sha256 == sha256) found.push_back(file);
  }
  return found;
}

}  // namespace labgen
