#include "labgen/po_catalogue.h"

#include <cstddef>

namespace labgen {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// `"text"` with its escapes resolved into `out`; false when it is not one quoted string.
bool unquote(std::string_view quoted, std::string& out) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  quoted = quoted.substr(1, quoted.size() - 2);
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == quoted.size()) return false;
    constexpr std::string_view kEscaped = "ntr\"\\";
    constexpr std::string_view kMeant = "\n\t\r\"\\";
    const std::size_t which = kEscaped.find(quoted[i]);
    if (which == std::string_view::npos) return false;
    out += kMeant[which];
  }
  return true;
}

}  // namespace

PoCatalogue parse_po(std::string_view text) {
  PoCatalogue catalogue;
  PoEntry entry;
  bool fuzzy_next = false;
  bool has_context = false;       // a msgctxt waits for its msgid
  std::string* target = nullptr;  // the string that a continuation line adds to
  // Where the entry under construction stands: nothing yet, its msgid, or its msgstr.
  enum class Part { kNone, kId, kStrings } part = Part::kNone;
  const auto fail = [&](int line, const std::string& why) {
    catalogue.entries.clear();
    catalogue.error = "line " + std::to_string(line) + ": " + why;
    return catalogue;
  };
  const auto close_entry = [&] {
    if (part == Part::kStrings) catalogue.entries.push_back(std::move(entry));
    entry = PoEntry{};
    part = Part::kNone;
    target = nullptr;
  };
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.empty()) continue;
    if (line.front() == '#') {
      if (part == Part::kStrings) close_entry();
      if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos) {
        fuzzy_next = true;
      }
      continue;
    }
    if (line.front() == '"') {
      if (target == nullptr) return fail(number, "a string that belongs to no keyword");
      if (!unquote(line, *target)) return fail(number, "a badly quoted string");
      continue;
    }
    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) return fail(number, "a keyword without its string");
    const std::string_view keyword = line.substr(0, space);
    std::string value;
    if (!unquote(trim(line.substr(space)), value)) return fail(number, "a badly quoted string");
    if (keyword == "msgctxt") {
      if (part == Part::kId || has_context) return fail(number, "msgctxt inside an entry");
      close_entry();
      entry.context = std::move(value);
      has_context = true;
      target = &entry.context;
    } else if (keyword == "msgid") {
      if (part == Part::kId) return fail(number, "msgid without msgstr before it");
      if (!has_context) close_entry();
      has_context = false;
      entry.id = std::move(value);
      entry.line = number;
      entry.fuzzy = fuzzy_next;
      fuzzy_next = false;
      part = Part::kId;
      target = &entry.id;
    } else if (keyword == "msgid_plural") {
      if (part != Part::kId || !entry.id_plural.empty()) {
        return fail(number, "msgid_plural out of place");
      }
      entry.id_plural = std::move(value);
      target = &entry.id_plural;
    } else if (keyword == "msgstr" || keyword.starts_with("msgstr[")) {
      if (part == Part::kNone) return fail(number, "msgstr without msgid");
      const bool plural = !entry.id_plural.empty();
      const std::string expected = plural ? "msgstr[" + std::to_string(entry.strings.size()) + "]"
                                          : std::string(part == Part::kId ? "msgstr" : "");
      if (keyword != expected) {
        return fail(number, plural ? "expected " + expected + " of the plural message"
                                   : "a msgstr out of place");
      }
      entry.strings.push_back(std::move(value));
      part = Part::kStrings;
      target = &entry.strings.back();
    } else {
      return fail(number, "unknown keyword '" + std::string(keyword) + "'");
    }
  }
  if (part == Part::kId || has_context) return fail(number, "an entry without msgstr at the end");
  close_entry();
  return catalogue;
}

std::string po_header_field(const PoCatalogue& catalogue, std::string_view field) {
  for (const PoEntry& entry : catalogue.entries) {
    if (!entry.id.empty() || entry.strings.empty()) continue;
    const std::string_view header = entry.strings.front();
    for (std::size_t start = 0; start < header.size();) {
      std::size_t end = header.find('\n', start);
      if (end == std::string_view::npos) end = header.size();
      const std::string_view line = header.substr(start, end - start);
      start = end + 1;
      if (line.size() > field.size() && line.starts_with(field) && line[field.size()] == ':') {
        return std::string(trim(line.substr(field.size() + 1)));
      }
    }
  }
  return "";
}

}  // namespace labgen
