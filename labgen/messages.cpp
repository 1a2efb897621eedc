#include "labgen/messages.h"

#include <atomic>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "labgen/po_catalogue.h"

namespace labgen {

// Generated at build time from po/ru.po (cmake/embed_text.cmake).
extern const char kRussianCatalogue[];
extern const std::size_t kRussianCatalogueSize;

namespace {

std::atomic<Language> g_language{Language::kEnglish};

struct Translation {
  std::vector<std::string> forms;  // msgstr, or one per plural form
};

using Table = std::unordered_map<std::string, Translation>;

// A plural message is found by its two English forms, joined as in a compiled catalogue.
std::string plural_key(std::string_view one, std::string_view many) {
  std::string key(one);
  key += '\0';
  key += many;
  return key;
}

// A message with a context is found by both, joined as in a compiled catalogue.
std::string context_key(std::string_view context, std::string_view id) {
  std::string key(context);
  key += '\x04';
  key += id;
  return key;
}

// The used entries of a catalogue: neither fuzzy nor with an empty translation. A catalogue
// that does not parse gives none (the tests parse the one built in).
Table load(std::string_view text) {
  Table table;
  const PoCatalogue catalogue = parse_po(text);
  for (const PoEntry& entry : catalogue.entries) {
    if (entry.id.empty() || entry.fuzzy) continue;
    bool complete = !entry.strings.empty();
    for (const std::string& form : entry.strings) complete = complete && !form.empty();
    if (!complete) continue;
    std::string key = entry.id_plural.empty() ? entry.id : plural_key(entry.id, entry.id_plural);
    if (!entry.context.empty()) key = context_key(entry.context, key);
    table[key] = Translation{entry.strings};
  }
  return table;
}

const Table& russian() {
  static const Table table = load(built_in_catalogue(Language::kRussian));
  return table;
}

}  // namespace

Language language_of_code(std::string_view code) {
  return code == "ru" ? Language::kRussian : Language::kEnglish;
}

void set_language(Language language) {
  if (language == Language::kRussian) russian();  // loaded before any thread asks
  g_language = language;
}

Language current_language() { return g_language; }

int plural_form(Language language, std::uint64_t n) {
  if (language == Language::kEnglish) return n == 1 ? 0 : 1;
  const std::uint64_t units = n % 10;
  const std::uint64_t tens = n % 100;
  if (units == 1 && tens != 11) return 0;
  if (units >= 2 && units <= 4 && (tens < 10 || tens >= 20)) return 1;
  return 2;
}

namespace {

// The placeholder "{N}" (N of one to three digits) that starts at pattern[at]: N and the
// length of the placeholder, or {0, 0} when none starts there.
std::pair<int, std::size_t> placeholder_at(std::string_view pattern, std::size_t at) {
  if (pattern[at] != '{') return {0, 0};
  std::size_t j = at + 1;
  int number = 0;
  while (j < pattern.size() && j - at <= 3 && pattern[j] >= '0' && pattern[j] <= '9') {
    number = number * 10 + (pattern[j] - '0');
    ++j;
  }
  if (j == at + 1 || j == pattern.size() || pattern[j] != '}') return {0, 0};
  return {number, j + 1 - at};
}

}  // namespace

std::string fill_placeholders(std::string_view pattern, std::span<const std::string> args) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto [number, length] = placeholder_at(pattern, i);
    if (length != 0 && number >= 1 && static_cast<std::size_t>(number) <= args.size()) {
      out += args[static_cast<std::size_t>(number) - 1];
      i += length - 1;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::set<int> placeholders_of(std::string_view pattern) {
  std::set<int> numbers;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto [number, length] = placeholder_at(pattern, i);
    if (length != 0) numbers.insert(number);
  }
  return numbers;
}

std::string_view translated(std::string_view english) {
  if (g_language == Language::kEnglish) return english;
  const Table& table = russian();
  const auto found = table.find(std::string(english));
  return found == table.end() ? english : std::string_view(found->second.forms.front());
}

std::string_view translated_in(std::string_view context, std::string_view english) {
  if (g_language == Language::kEnglish) return english;
  const Table& table = russian();
  const auto found = table.find(context_key(context, english));
  return found == table.end() ? english : std::string_view(found->second.forms.front());
}

std::string_view translated_plural(std::string_view one, std::string_view many, std::uint64_t n) {
  const Language language = g_language;
  if (language != Language::kEnglish) {
    const Table& table = russian();
    const auto found = table.find(plural_key(one, many));
    const auto form = static_cast<std::size_t>(plural_form(language, n));
    if (found != table.end() && form < found->second.forms.size()) {
      return found->second.forms[form];
    }
  }
  return n == 1 ? one : many;
}

std::string_view built_in_catalogue(Language language) {
  if (language == Language::kRussian) return {kRussianCatalogue, kRussianCatalogueSize};
  return {};
}

}  // namespace labgen
