// Variant lists of the command line and the page: numbers, ranges and lists of them.
//
// "7" -> {7}; "1-30" -> {1..30}; "1,5,9-12" -> {1, 5, 9, 10, 11, 12}. Every number is decimal
// digits only, 0 to 65535; a range runs upwards (its ends may be equal). Repeats merge. Lists
// are written as people write them: blanks around items and dashes ("1, 5, 9 - 12"), an en or
// em dash for a range ("1–30"), and ';' between items as well as ',' ("1;5", the list
// separator of spreadsheets where ',' is the decimal comma). An empty item ("1,,2", "1,") is
// refused: it is more likely a number left out than a separator typed twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace labgen {

// Ascending, without repeats.
using VariantSet = std::vector<std::uint16_t>;

struct VariantListStatus {
  bool ok = false;
  std::string error;  // for the user, when not ok: "'9-2' is a descending range"
};

// One variant number: decimal digits only, 0 to 65535: "007" -> 7; "+7", " 7", "65536" ->
// nullopt.
std::optional<std::uint16_t> parse_variant(std::string_view text);

// Adds the variants of `text` to `variants` (kept ascending and unique).
VariantListStatus add_variant_list(std::string_view text, VariantSet& variants);

// The set as short text: {1, 2, 3, 7, 9, 10} -> "1 to 3, 7, 9 and 10", always in English,
// as the key's files write it.
std::string describe_variants(const VariantSet& variants);

// The same in the user's language, for messages: "1–3, 7, 9 и 10" in Russian.
std::string describe_variants_for_user(const VariantSet& variants);

}  // namespace labgen
