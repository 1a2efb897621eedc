#include "labgen/field_names.h"

#include "labgen/answer_key.h"
#include "labgen/lab_kind.h"

namespace labgen {
namespace {

// The fields that every key has, and "student" of a key by roster; each lab names its own
// (labN/key_fields.cpp).
constexpr lab::KeyFieldName kEveryKey[] = {
    {"student", "студент", ""},
    {"variant", "вариант", ""},
    {"year", "год", ""},
    {"file", "файл", ""},
    {"detectable", "эффекты обнаружимы", "the designed effects are detectable"},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The name that `entry` gives `field` in one language (`name`), or "" when the entry is not
// the field's: each '#' of entry.field matches one digit, which takes the place of the next
// '#' of the name.
std::string name_by(const lab::KeyFieldName& entry, std::string_view name, std::string_view field) {
  if (name.empty() || entry.field.size() != field.size()) return "";
  std::string digits;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (entry.field[i] == '#' && is_digit(field[i])) {
      digits += field[i];
    } else if (entry.field[i] != field[i]) {
      return "";
    }
  }
  std::string out;
  std::size_t next = 0;
  for (const char c : name) out += c == '#' && next < digits.size() ? digits[next++] : c;
  return out;
}

// The first name of `field` in the language that `language_of` picks from an entry: those of
// every key, then each registered lab's.
template <class Language>
std::string field_name(std::string_view field, Language language_of) {
  for (const lab::KeyFieldName& entry : kEveryKey) {
    std::string name = name_by(entry, language_of(entry), field);
    if (!name.empty()) return name;
  }
  for (const Lab lab : all_labs()) {
    for (const lab::KeyFieldName& entry : lab_key_texts(lab).names) {
      std::string name = name_by(entry, language_of(entry), field);
      if (!name.empty()) return name;
    }
  }
  return "";
}

}  // namespace

std::string english_field_name(std::string_view field) {
  return field_name(field, [](const lab::KeyFieldName& entry) { return entry.english; });
}

std::string russian_field_name(std::string_view field) {
  return field_name(field, [](const lab::KeyFieldName& entry) { return entry.russian; });
}

std::string header_form(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '_' || c == '\t') {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == 0xD0 && i + 1 < text.size()) {
      // Cyrillic capitals U+0410..U+042F are D0 90..D0 AF; U+0401 Ё is D0 81.
      const unsigned char d = static_cast<unsigned char>(text[++i]);
      if (d == 0x81) {
        out += "\xD0\xB5";  // е
      } else if (d >= 0x90 && d <= 0x9F) {
        out += static_cast<char>(0xD0);
        out += static_cast<char>(d + 0x20);  // а..п
      } else if (d >= 0xA0 && d <= 0xAF) {
        out += static_cast<char>(0xD1);
        out += static_cast<char>(d - 0x20);  // р..я
      } else {
        out += static_cast<char>(c);
        out += static_cast<char>(d);
      }
    } else if (c == 0xD1 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x91) {
      ++i;
      out += "\xD0\xB5";  // ё -> е
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace labgen
