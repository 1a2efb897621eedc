/*
 * Gives the ISO 639 code of the user's interface language.
 */
#include "common/platform/language.h"

#include "common/platform/windows/windows_support.h"

namespace lab {

std::string user_language() {
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  wchar_t code[16] = {};
  const int length = GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, code, 16);
  std::string out;
  // The length includes the closing null: 3 for "en", so two letters are copied; a failed call
  // gives 0.
  for (int i = 0; i + 1 < length; ++i) {
    if (code[i] < L'a' || code[i] > L'z') return "";
    out += static_cast<char>(code[i]);
  }
  return out;
}

}  // namespace lab
