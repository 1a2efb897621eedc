#include "labgen/unlike.h"

#include <algorithm>

#include "labgen/class_run.h"
#include "labgen/csv_text.h"
#include "labgen/sha256.h"

namespace labgen {
namespace {

bool is_hash(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The lab whose program writes a file of this name ("Lab_1_07.txt" -> lab1).
std::optional<Lab> lab_of_file(std::string_view name) {
  for (const Lab lab : {Lab::kLab1, Lab::kLab5, Lab::kLab67}) {
    if (name.starts_with(lab_info(lab).prefix)) return lab;
  }
  return std::nullopt;
}

std::string other_lab(Lab found, Lab lab) {
  return "a key of " + std::string(lab_info(found).program) + ", not of " +
         std::string(lab_info(lab).program);
}

std::size_t add_json_hashes(std::string_view text, Lab lab, std::set<std::string>& hashes,
                            std::string& error) {
  // labgen writes "program": "lab1gen" once and "sha256": "..." in every record.
  const std::size_t program = text.find("\"program\": \"");
  if (program != std::string_view::npos) {
    const std::size_t start = program + 12;
    const std::string_view name = text.substr(start, text.find('"', start) - start);
    for (const Lab other : {Lab::kLab1, Lab::kLab5, Lab::kLab67}) {
      if (name == lab_info(other).program && other != lab) {
        error = other_lab(other, lab);
        return 0;
      }
    }
  }
  std::set<std::string> mine;
  constexpr std::string_view kField = "\"sha256\": \"";
  for (std::size_t at = text.find(kField); at != std::string_view::npos;
       at = text.find(kField, at + 1)) {
    const std::string_view value = text.substr(at + kField.size(), 64);
    if (!is_hash(value)) {
      error = "a sha256 that is not 64 hexadecimal digits";
      return 0;
    }
    mine.emplace(value);
  }
  if (program == std::string_view::npos && mine.empty()) {
    error = "not an answer key that labgen wrote";
    return 0;
  }
  hashes.insert(mine.begin(), mine.end());
  return mine.size();
}

std::size_t add_csv_hashes(std::string_view text, Lab lab, std::set<std::string>& hashes,
                           std::string& error) {
  // Keys written before the conventions moved to a file of their own start with "#" lines.
  while (text.starts_with("#")) {
    const std::size_t end = text.find('\n');
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  int sha = -1;
  int file = -1;
  std::set<std::string> mine;
  // One record at a time: the key's fields are not all held at once.
  const std::string csv_error = for_each_csv_record(text, [&](CsvRecord& record,
                                                              std::size_t row) {
    if (row == 1) {
      for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i] == "sha256" && sha < 0) sha = static_cast<int>(i);
        if (record[i] == "file" && file < 0) file = static_cast<int>(i);
      }
      if (sha < 0 || file < 0) {
        error = "not an answer key that labgen wrote (no sha256 and file columns)";
      }
      return error.empty();
    }
    if (record.empty()) return true;
    if (record.size() <= static_cast<std::size_t>(std::max(sha, file))) {
      error = "row " + std::to_string(row) + " is short of fields";
      return false;
    }
    const std::string& name = record[static_cast<std::size_t>(file)];
    if (const auto found = lab_of_file(name); found && *found != lab) {
      error = other_lab(*found, lab);
      return false;
    }
    const std::string& value = record[static_cast<std::size_t>(sha)];
    if (!is_hash(value)) {
      error = "row " + std::to_string(row) + ": a sha256 that is not 64 hexadecimal digits";
      return false;
    }
    mine.insert(value);
    return true;
  });
  if (error.empty()) error = csv_error;
  if (sha < 0 && error.empty()) {
    error = "not an answer key that labgen wrote (no sha256 and file columns)";
  }
  if (!error.empty()) return 0;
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
    error = quoted + "the year must be from 1 to 9999";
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
  if (text.starts_with("{")) return add_json_hashes(text, lab, hashes, error);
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
