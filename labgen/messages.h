// labgen's words in the user's language. The code writes every message in English with
// numbered placeholders, and tr() gives it in the language chosen at start-up:
//
//   tr("cannot read the roster '{1}': {2}", path, why)
//     English: cannot read the roster 'class.csv': no such file
//     Russian: не удалось прочитать список группы «class.csv»: no such file
//
// The translations come from po/<language>.po, built into the program; each English text is a
// msgid there. The numbers let a translation put the arguments in its own order. A text with
// no translation (or a fuzzy one) stays English. The standard output of data (files, keys,
// CSV, JSON) is never passed through tr().
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace labgen {

enum class Language { kEnglish, kRussian };

// The language of an ISO 639 code as lab::user_language() gives it: "ru" -> kRussian, every
// other code (and "") -> kEnglish.
Language language_of_code(std::string_view code);

// Chosen once, before the first message: labgen's main takes the user's language, the page
// the one it shows. English until then.
void set_language(Language language);
Language current_language();

// The index of the plural form of `n` in a language's msgstr[]: English 0 for 1, else 1;
// Russian 0 for 1, 21, 101..., 1 for 2-4, 22-24..., 2 for 0, 5-20, 25-30, 111...
int plural_form(Language language, std::uint64_t n);

// `pattern` with {1}, {2}, ... replaced by args[0], args[1], ...; any other brace stays as it is.
std::string fill_placeholders(std::string_view pattern, std::span<const std::string> args);

// The numbers of the placeholders that `pattern` uses: "{2} of {1}" -> {1, 2}.
std::set<int> placeholders_of(std::string_view pattern);

// The text of the message in the current language, placeholders not yet filled.
std::string_view translated(std::string_view english);
std::string_view translated_in(std::string_view context, std::string_view english);
std::string_view translated_plural(std::string_view one, std::string_view many, std::uint64_t n);

// The .po text built into the program for `language`; "" for English, whose texts are the
// code's own.
std::string_view built_in_catalogue(Language language);

namespace detail {
inline std::string message_arg(std::string_view text) { return std::string(text); }
inline std::string message_arg(const char* text) { return std::string(text); }
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) std::string message_arg(T n) {
  return std::to_string(n);
}
}  // namespace detail

// The message `english` in the current language with its placeholders filled by `args`
// (strings or integers), in order: {1} is the first.
template <class... Args>
std::string tr(std::string_view english, const Args&... args) {
  const std::array<std::string, sizeof...(Args)> texts{detail::message_arg(args)...};
  return fill_placeholders(translated(english), texts);
}

// A message whose English is that of another with a different translation, told apart by
// `context` (a msgctxt of the catalogue): tr_context("several years", "in {1}", years).
template <class... Args>
std::string tr_context(std::string_view context, std::string_view english, const Args&... args) {
  const std::array<std::string, sizeof...(Args)> texts{detail::message_arg(args)...};
  return fill_placeholders(translated_in(context, english), texts);
}

// A message whose words depend on a count `n`: `one` and `many` are its English forms (for 1
// and for every other count), and the language's rule picks its form. `n` fills no placeholder
// by itself: pass it among `args` where the text shows it.
//   tr_n("{1} variant", "{1} variants", n, n)  -> "1 variant", "2 variants"; "2 варианта"
template <class... Args>
std::string tr_n(std::string_view one, std::string_view many, std::uint64_t n,
                 const Args&... args) {
  const std::array<std::string, sizeof...(Args)> texts{detail::message_arg(args)...};
  return fill_placeholders(translated_plural(one, many, n), texts);
}

}  // namespace labgen
