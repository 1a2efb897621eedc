// The key's fields by other names: the Russian name of each (as the conventions list them and
// as a teacher may head a column of answers), and a form of a name for matching headers.
#pragma once

#include <string>
#include <string_view>

namespace labgen {

// "c2_dw_p" -> "p DW 2", "r_12" -> "корреляция 1-2", "b3" -> "коэффициент 3"; "" for a field
// that has none.
std::string russian_field_name(std::string_view field);

// A short English label of a field for a question's text: "c2_dw_p" -> "Durbin-Watson p
// (two-sided), column 2"; "" for a field that has none.
std::string english_field_name(std::string_view field);

// A header as compared: letters in lower case (Latin and Cyrillic, ё as е), spaces around it
// dropped, each run of spaces and underscores one space: "  P_DW  2" -> "p dw 2".
std::string header_form(std::string_view text);

}  // namespace labgen
