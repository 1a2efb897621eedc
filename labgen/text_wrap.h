// Plain text for a reader: paragraphs broken at spaces to fit a line of 78 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace labgen {

// One paragraph broken at spaces into lines of at most 78 characters, the lines after the
// first indented by `indent` spaces; ends with a line end.
std::string wrapped(std::string_view text, std::size_t indent);

// A paragraph with an empty line before it.
std::string paragraph(std::string_view text, std::size_t indent);

}  // namespace labgen
