// The language facility: which language the user reads, for the messages of labgen.
#pragma once

#include <string>

namespace lab {

// The user's language as a lower-case ISO 639 code ("ru", "en"), or "" when the system names
// none. POSIX: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides
// ("ru_RU.UTF-8" -> "ru"; "C" and "POSIX" -> ""). Windows: the user's interface language.
std::string user_language();

}  // namespace lab
