/*
 * Turns typed variant lists into a sorted set of numbers and turns such a set back into short
 * text. Reading splits the text at separators, trims each item, looks for a dash and parses the
 * one or two numbers around it. Writing groups consecutive numbers into runs, and the two public
 * describers differ only in the joining words they pass in. The grouping relies on the ascending,
 * duplicate-free order that reading leaves behind.
 */
#include "labgen/variant_list.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "labgen/messages.h"

namespace labgen {
namespace {

// Without the blanks (spaces and TABs) at its ends.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The first dash of a range: '-', or an en or em dash in UTF-8 (U+2013, U+2014), as word
// processors and the page write ranges. Its position (npos for none) and its size in bytes.
std::pair<std::size_t, std::size_t> find_dash(std::string_view item) {
  for (std::size_t i = 0; i < item.size(); ++i) {
    if (item[i] == '-') return {i, 1};
    // Near the end substr yields fewer than three bytes, which simply compare unequal. For "1–30"
    // the result is {1, 3}, so the upper end starts at byte 4.
    if (item.substr(i, 3) == "\u2013" || item.substr(i, 3) == "\u2014") return {i, 3};
  }
  return {std::string_view::npos, 0};
}

}  // namespace
std::optional<std::uint16_t> parse_variant(std::string_view text) {
  // At most five digits keep the value within 99999, so the sum below cannot overflow before the
  // range check.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

VariantListStatus add_variant_list(std::string_view text, VariantSet& variants) {
  if (trimmed(text).empty()) return {false, tr("an empty variant list")};
  // Numbers are collected here first, so a list refused at a later item leaves the caller's set
  // unchanged.
  std::vector<std::uint16_t> added;
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = text.find_first_of(",;", start);
    const std::string_view item = trimmed(text.substr(
        start, separator == std::string_view::npos ? std::string_view::npos : separator - start));
    // A trailing separator also ends here: after "1," the next item starts at the end of the text
    // and is empty.
    if (item.empty()) return {false, tr("'{1}' has an empty item", text)};
    const auto [dash, dash_size] = find_dash(item);
    if (dash == std::string_view::npos) {
      const auto v = parse_variant(item);
      if (!v) return {false, tr("'{1}' is not a variant number from 0 to 65535", item)};
      added.push_back(*v);
    } else {
      // Only the first dash splits the item: "-5" has an empty lower end and "1-2-3" an upper end
      // of "2-3", and both are refused.
      const auto low = parse_variant(trimmed(item.substr(0, dash)));
      const auto high = parse_variant(trimmed(item.substr(dash + dash_size)));
      if (!low || !high) {
        return {false, tr("'{1}' is not a range of variants from 0 to 65535", item)};
      }
      if (*low > *high) return {false, tr("'{1}' is a descending range", item)};
      // The counter is wider than a variant: in 16 bits it would wrap from 65535 to 0 and
      // "0-65535" would never end.
      for (unsigned v = *low; v <= *high; ++v) added.push_back(static_cast<std::uint16_t>(v));
    }
    if (separator == std::string_view::npos) break;
    start = separator + 1;
  }
  variants.insert(variants.end(), added.begin(), added.end());
  // unique drops only neighbouring repeats, so old and new numbers must be sorted together first.
  std::sort(variants.begin(), variants.end());
  variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
  return {true, {}};
}

namespace {

// The runs of consecutive variants, each as "7", "7, 8" (two) or `range(first, last)`, then
// joined by commas and `last_join` before the last: "1 to 3, 7, 9 and 10".
std::string describe_runs(const VariantSet& variants,
                          const std::function<std::string(std::string, std::string)>& range,
                          const std::function<std::string(std::string, std::string)>& last_join) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < variants.size();) {
    std::size_t j = i;
    while (j + 1 < variants.size() && variants[j + 1] == variants[j] + 1) ++j;
    // A run of two stays two parts, so {1, 2, 3, 7, 9, 10} gives "1 to 3", "7", "9", "10" and the
    // final join can fall between 9 and 10.
    if (j == i + 1) {
      parts.push_back(std::to_string(variants[i]));
      parts.push_back(std::to_string(variants[j]));
    } else if (j > i) {
      parts.push_back(range(std::to_string(variants[i]), std::to_string(variants[j])));
    } else {
      parts.push_back(std::to_string(variants[i]));
    }
    i = j + 1;
  }
  if (parts.empty()) return "";
  std::string text = parts.front();
  // Stops before the last part, which last_join attaches; a single part is returned without it.
  for (std::size_t k = 1; k + 1 < parts.size(); ++k) text += ", " + parts[k];
  return parts.size() == 1 ? text : last_join(text, parts.back());
}

}  // namespace

std::string describe_variants(const VariantSet& variants) {
  return describe_runs(
      variants, [](std::string first, std::string last) { return first + " to " + last; },
      [](std::string head, std::string last) { return head + " and " + last; });
}

std::string describe_variants_for_user(const VariantSet& variants) {
  return describe_runs(
      variants, [](std::string first, std::string last) { return tr("{1} to {2}", first, last); },
      [](std::string head, std::string last) { return tr("{1} and {2}", head, last); });
}

}  // namespace labgen
