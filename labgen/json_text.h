// Writing JSON: a string in double quotes with its escapes.
#pragma once

#include <string>
#include <string_view>

namespace labgen {

// "a\"b\n" -> "\"a\\\"b\\n\"": quotes, backslashes and control characters escaped; other
// bytes (UTF-8 included) as they are.
std::string json_string(std::string_view text);

}  // namespace labgen
