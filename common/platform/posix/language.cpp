/*
 * Derives a lower-case language code from the locale variables; the first one that is set and not
 * empty decides, even when it yields no language.
 */
#include "common/platform/language.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace lab {

std::string user_language() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    // language[_territory][.codeset][@modifier]
    const std::string_view name(value);
    if (name == "C" || name == "POSIX" || name.starts_with("C.")) return "";
    std::string code;
    // "pt_BR.UTF-8" gives "pt"; without a separator the whole name is taken.
    for (const char c : name.substr(0, name.find_first_of("_.@"))) {
      code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return code;
  }
  return "";
}

}  // namespace lab
