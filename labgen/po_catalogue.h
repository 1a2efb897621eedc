// A message catalogue in the text form that translators' tools read and write (a .po file),
// as far as labgen uses it:
//
//   # translator's comment          #, fuzzy, python-brace-format          #: labgen/app.cpp
//   msgid "cannot read '{1}': {2}"
//   msgstr "не удалось прочитать «{1}»: {2}"
//
//   msgid "{1} variant"
//   msgid_plural "{1} variants"
//   msgstr[0] "{1} вариант"
//   msgstr[1] "{1} варианта"
//   msgstr[2] "{1} вариантов"
//
// A string may go on over the lines that follow, each one quoted; the quoted text knows the
// escapes \n \t \" and \\. The entry with the empty msgid is the header. Obsolete entries
// ("#~") are comments. A msgctxt before the msgid tells apart two messages whose English is
// the same and whose translations differ (a year or several).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace labgen {

struct PoEntry {
  std::string context;  // msgctxt; empty when there is none
  std::string id;
  std::string id_plural;             // empty for a message without plural forms
  std::vector<std::string> strings;  // msgstr, or msgstr[0], msgstr[1], ... in order
  bool fuzzy = false;                // marked "#, fuzzy": a guess that is not used
  int line = 0;                      // the line of its msgid, from 1
};

struct PoCatalogue {
  std::vector<PoEntry> entries;  // in file order, the header among them
  std::string error;             // "line 12: msgstr without msgid"; empty when it parsed
};

PoCatalogue parse_po(std::string_view text);

// The value of one field of the header ("Plural-Forms"), trimmed; "" when it has none.
std::string po_header_field(const PoCatalogue& catalogue, std::string_view field);

}  // namespace labgen
