/*
 * Turns the text of a .po file into a list of entries and looks up fields of its header. parse_po
 * cuts the text into trimmed lines and hands the non-blank ones to a PoReader, which keeps one
 * entry open and moves it to the catalogue once a later line or the end of the text shows that it
 * is complete. Errors travel as strings, empty meaning success, and the first one stops the parse
 * and discards the entries already gathered.
 */
#include "labgen/po_catalogue.h"

#include <cstddef>

namespace labgen {
namespace {

// The result is a view into `text`. '\r' is stripped only at the end, which lets files with CRLF
// line ends parse.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// `"text"` with its escapes resolved into `out`; false when it is not one quoted string.
bool unquote(std::string_view quoted, std::string& out) {
  // The size test matters for a lone quote, whose one character would pass as both front and back.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  quoted = quoted.substr(1, quoted.size() - 2);
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape: the closing quote was cut off
    // above, so `"a\"` fails here.
    if (++i == quoted.size()) return false;
    constexpr std::string_view kEscaped = "ntr\"\\";
    constexpr std::string_view kMeant = "\n\t\r\"\\";
    const std::size_t which = kEscaped.find(quoted[i]);
    if (which == std::string_view::npos) return false;
    // The two tables run in parallel: 'n' is at index 0 of kEscaped, and index 0 of kMeant is the
    // newline.
    out += kMeant[which];
  }
  return true;
}

// Builds the catalogue a line at a time: the entry under construction, where it stands, and
// the string that a continuation line adds to.
class PoReader {
 public:
  // Takes the line `number`, trimmed and not empty: "" or why the text is no catalogue.
  std::string take(std::string_view line, int number) {
    if (line.front() == '#') {
      // A comment ends an entry that has its msgstr, but one between msgid and msgstr leaves the
      // entry open.
      if (part_ == Part::kStrings) close_entry();
      if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos) {
        fuzzy_next_ = true;
      }
      return {};
    }
    if (line.front() == '"') {
      if (target_ == nullptr) return "a string that belongs to no keyword";
      // unquote appends, so the continuation joins what the keyword's own line gave.
      if (!unquote(line, *target_)) return "a badly quoted string";
      return {};
    }
    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos) return "a keyword without its string";
    std::string value;
    if (!unquote(trim(line.substr(space)), value)) return "a badly quoted string";
    return keyword(line.substr(0, space), std::move(value), number);
  }

  // The end of the text: "" or why the last entry is not whole.
  std::string finish() {
    if (part_ == Part::kId || has_context_) return "an entry without msgstr at the end";
    close_entry();
    return {};
  }

  PoCatalogue& catalogue() { return catalogue_; }

 private:
  // Where the entry under construction stands: nothing yet, its msgid, or its msgstr.
  enum class Part { kNone, kId, kStrings };

  void close_entry() {
    if (part_ == Part::kStrings) catalogue_.entries.push_back(std::move(entry_));
    entry_ = PoEntry{};
    part_ = Part::kNone;
    // The strings target_ may point to have just been moved or reset.
    target_ = nullptr;
  }

  std::string keyword(std::string_view keyword, std::string value, int number) {
    if (keyword == "msgctxt") {
      if (part_ == Part::kId || has_context_) return "msgctxt inside an entry";
      close_entry();
      entry_.context = std::move(value);
      has_context_ = true;
      target_ = &entry_.context;
    } else if (keyword == "msgid") {
      if (part_ == Part::kId) return "msgid without msgstr before it";
      // After a msgctxt the entry already holds its context, and closing it here would wipe that.
      if (!has_context_) close_entry();
      has_context_ = false;
      entry_.id = std::move(value);
      entry_.line = number;
      entry_.fuzzy = fuzzy_next_;
      fuzzy_next_ = false;
      part_ = Part::kId;
      target_ = &entry_.id;
    } else if (keyword == "msgid_plural") {
      if (part_ != Part::kId || !entry_.id_plural.empty()) return "msgid_plural out of place";
      entry_.id_plural = std::move(value);
      target_ = &entry_.id_plural;
    } else if (keyword == "msgstr" || keyword.starts_with("msgstr[")) {
      return msgstr(keyword, std::move(value));
    } else {
      return "unknown keyword '" + std::string(keyword) + "'";
    }
    return {};
  }

  // msgstr after a msgid, or msgstr[0], msgstr[1], ... in order after a msgid_plural.
  std::string msgstr(std::string_view keyword, std::string value) {
    if (part_ == Part::kNone) return "msgstr without msgid";
    const bool plural = !entry_.id_plural.empty();
    // The next index is the count of strings so far: after msgstr[0] only msgstr[1] fits. Without
    // a plural, a second msgstr meets the empty string, which equals no keyword.
    const std::string expected = plural ? "msgstr[" + std::to_string(entry_.strings.size()) + "]"
                                        : std::string(part_ == Part::kId ? "msgstr" : "");
    if (keyword != expected) {
      return plural ? "expected " + expected + " of the plural message" : "a msgstr out of place";
    }
    entry_.strings.push_back(std::move(value));
    part_ = Part::kStrings;
    // Taken after the push_back, which may move the vector's elements.
    target_ = &entry_.strings.back();
    return {};
  }

  PoCatalogue catalogue_;
  PoEntry entry_;
  // Kept outside entry_ so that close_entry does not clear it before the msgid it marks.
  bool fuzzy_next_ = false;
  bool has_context_ = false;  // a msgctxt waits for its msgid
  std::string* target_ = nullptr;
  Part part_ = Part::kNone;
};

}  // namespace

PoCatalogue parse_po(std::string_view text) {
  PoReader reader;
  std::string why;
  int number = 0;
  for (std::size_t start = 0; start < text.size() && why.empty();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(start, end - start));
    start = end + 1;
    // Blank lines count too, so the number in an error matches the file.
    ++number;
    if (!line.empty()) why = reader.take(line, number);
  }
  if (why.empty()) why = reader.finish();
  PoCatalogue catalogue = std::move(reader.catalogue());
  if (!why.empty()) {
    catalogue.entries.clear();
    catalogue.error = "line " + std::to_string(number) + ": " + why;
  }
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
      // The colon must follow at once, so "Plural" does not match "Plural-Forms: ..."; the size
      // test keeps that index in range.
      if (line.size() > field.size() && line.starts_with(field) && line[field.size()] == ':') {
        return std::string(trim(line.substr(field.size() + 1)));
      }
    }
  }
  return "";
}

}  // namespace labgen
