/*
 * Checks the translation of labgen's messages, from the .po text to the finished sentence. The
 * parser turns a catalogue into entries, a lookup picks the string for the current language,
 * context and plural form, and numbered placeholders are then filled with the arguments. The
 * built-in Russian catalogue goes through the same parser and is checked entry by entry against
 * its English texts. The current language is shared state, so a test that changes it must restore
 * it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "labgen/messages.h"
#include "labgen/po_catalogue.h"

namespace {

using labgen::Language;

// Sets a language for one test and puts English back after it.
struct LanguageScope {
  explicit LanguageScope(Language language) { labgen::set_language(language); }
  // Goes back to English, not to the language set before, so scopes must not be nested: the end of
  // an inner one would switch the outer one to English too.
  ~LanguageScope() { labgen::set_language(Language::kEnglish); }
};

// Walks the text one character at a time: the lead byte gives the length, and the bytes after it
// must have the form 10xxxxxx.
bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The shifts compare the leading bits: 110, 1110 and 11110 announce two, three and four bytes.
    // For the Cyrillic letter D1 8F, 0xD1 >> 5 is 6, so the length is 2, and 0x8F >> 6 is 2, a
    // proper continuation.
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    // A length of 0 must be refused here, or i would stop advancing and the loop would not end.
    // The second test keeps text[i + k] below inside the text.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

// Numbers count from 1, and whatever is not a known placeholder stays as written: with two
// arguments {0} and {3} remain. Doubled braces are no escape, so in "{{1}}" the inner {1} is
// filled and the outer pair stays, giving "{a}".
TEST(Messages, PlaceholdersAreFilledByNumber) {
  const std::vector<std::string> args{"a", "bb"};
  const struct {
    std::string_view pattern;
    std::string_view filled;
  } kCases[] = {
      {"{1} and {2}", "a and bb"},
      {"{2} before {1}, {1} again", "bb before a, a again"},
      {"no placeholder", "no placeholder"},
      {"{3} is out of range, {0} too", "{3} is out of range, {0} too"},
      {"{x} {} {1 } {{1}} 100%", "{x} {} {1 } {a} 100%"},
      {"{1", "{1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(labgen::fill_placeholders(c.pattern, args), c.filled);
  }
  // A set, so the repeated {2} counts once; {x} and the four-digit {1234} are not placeholders.
  EXPECT_EQ(labgen::placeholders_of("{2} of {1}, {2}; {x} {1234}"), (std::set<int>{1, 2}));
  EXPECT_EQ(labgen::tr("cannot read '{1}': {2} ({3})", std::string("ключ.csv"), "no such file",
                       std::uint16_t{7}),
            "cannot read 'ключ.csv': no such file (7)");
}

// Form 0 is for numbers ending in 1, form 1 for those ending in 2 to 4, and form 2 for the rest,
// with 11 to 14 at the end also taking form 2. So 111 gives 2 because 111 % 100 is 11, while 122
// gives 1 because 122 % 100 is 22.
TEST(Messages, RussianPluralForms) {
  const struct {
    std::uint64_t n;
    int form;
  } kCases[] = {{0, 2},   {1, 0},   {2, 1},   {4, 1},    {5, 2},     {11, 2},
                {12, 2},  {14, 2},  {21, 0},  {22, 1},   {25, 2},    {101, 0},
                {111, 2}, {112, 2}, {122, 1}, {1001, 0}, {65535, 2}, {65532, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(labgen::plural_form(Language::kRussian, c.n), c.form);
  }
  EXPECT_EQ(labgen::plural_form(Language::kEnglish, 1), 0);
  EXPECT_EQ(labgen::plural_form(Language::kEnglish, 0), 1);
  EXPECT_EQ(labgen::plural_form(Language::kEnglish, 21), 1);
}

// The match is exact: "rus" is not "ru", and an unknown or empty code falls back to English.
TEST(Messages, LanguageOfTheUsersCode) {
  EXPECT_EQ(labgen::language_of_code("ru"), Language::kRussian);
  for (const std::string_view code : {"", "en", "de", "uk", "rus"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(labgen::language_of_code(code), Language::kEnglish);
  }
}

TEST(Messages, RussianOnlyWhenChosen) {
  const std::string_view english = "unrecognized option '{1}'";
  EXPECT_EQ(labgen::tr(english, "--yaer"), "unrecognized option '--yaer'");
  {
    LanguageScope russian(Language::kRussian);
    EXPECT_EQ(labgen::tr(english, "--yaer"), "неизвестный параметр «--yaer»");
    // A text the catalogue lacks stays English rather than vanishing.
    EXPECT_EQ(labgen::tr("no such message {1}", 5), "no such message 5");
    // One 3 chooses the form and the other fills {1}. With no translation, the English plural is
    // used even while Russian is set.
    EXPECT_EQ(labgen::tr_n("{1} apple", "{1} apples", 3, 3), "3 apples");
    // The same English in two contexts, two translations.
    const std::string_view line = "{1}: {2} variant {3} in {4}, as {5}";
    EXPECT_EQ(labgen::tr_context("one year", line, "f", "lab5gen", 7, "2026", "Lab_5_07.txt"),
              "f: lab5gen, вариант 7 в 2026 году, программа называет файл Lab_5_07.txt");
    EXPECT_EQ(labgen::tr_context("several years", line, "f", "lab5gen", 7, "2025–2026", "n"),
              "f: lab5gen, вариант 7 в 2025–2026 годах, программа называет файл n");
  }
  // The scope has ended, so this also checks that its destructor restored English.
  EXPECT_EQ(labgen::tr(english, "-x"), "unrecognized option '-x'");
}

// The catalogue built into labgen as translators' tools and labgen itself must read it: it
// parses, says UTF-8 and the plural rule that plural_form() applies, every translation is
// valid UTF-8, uses exactly the placeholders of its English text and has one string per
// plural form.
TEST(Messages, BuiltInRussianCatalogueIsConsistent) {
  const labgen::PoCatalogue catalogue =
      labgen::parse_po(labgen::built_in_catalogue(Language::kRussian));
  ASSERT_EQ(catalogue.error, "");
  // The header is itself an entry, so a catalogue with one entry would hold no messages.
  ASSERT_GT(catalogue.entries.size(), 1U);
  EXPECT_EQ(labgen::po_header_field(catalogue, "Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(labgen::po_header_field(catalogue, "Language"), "ru");
  EXPECT_EQ(labgen::po_header_field(catalogue, "Plural-Forms"),
            "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
            "(n%100<10 || n%100>=20) ? 1 : 2);");
  std::set<std::string> ids;
  for (const labgen::PoEntry& entry : catalogue.entries) {
    // The entry with an empty id is the header; its fields were checked above and it has no
    // English text to compare with.
    if (entry.id.empty()) continue;
    SCOPED_TRACE("line " + std::to_string(entry.line) + ": " + entry.id);
    // Context, id and plural are joined with control characters that do not occur in normal text,
    // so different triples cannot run together into one key. insert().second is false when the key
    // was already there.
    EXPECT_TRUE(ids.insert(entry.context + '\4' + entry.id + '\0' + entry.id_plural).second)
        << "given twice";
    EXPECT_FALSE(entry.fuzzy);
    // The English singular sets the rule for every form, so a plural message that shows {1} must
    // show it in all three Russian strings.
    const std::set<int> wanted = labgen::placeholders_of(entry.id);
    if (!entry.id_plural.empty()) {
      EXPECT_EQ(labgen::placeholders_of(entry.id_plural), wanted);
      EXPECT_EQ(entry.strings.size(), 3U);
    }
    for (const std::string& text : entry.strings) {
      EXPECT_FALSE(text.empty()) << "not translated";
      EXPECT_TRUE(valid_utf8(text));
      EXPECT_EQ(labgen::placeholders_of(text), wanted) << text;
      EXPECT_EQ(text.ends_with('\n'), entry.id.ends_with('\n')) << text;
      // The lines of --help fit an 80-column terminal, counted in characters.
      if (entry.id.ends_with('\n')) {
        std::size_t columns = 0;
        for (const char c : text) {
          if (c == '\n') {
            EXPECT_LE(columns, 80U) << text;
            columns = 0;
          } else {
            // Adds 1 for a byte that is not of the form 10xxxxxx, so a two-byte Cyrillic letter
            // counts as one column.
            columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
          }
        }
      }
    }
  }
}

// The sample mixes continued strings, escapes, a CRLF line end, flags, plurals, a context and an
// entry that starts without a blank line before it.
TEST(PoCatalogue, ReadsTheFormsThatTranslatorsToolsWrite) {
  const labgen::PoCatalogue catalogue = labgen::parse_po(
      "# comment\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Language: ru\\n\"\n"
      "\"Plural-Forms: nplurals=3;\\n\"\n"
      "\n"
      "#: labgen/app.cpp:12\n"
      "#, python-brace-format\n"
      "msgid \"a \\\"quoted\\\" {1}\\n\"\n"
      "\"\\tcontinued\"\n"
      "msgstr \"\"\n"
      "\"«{1}»\\\\\"\r\n"
      "\n"
      "#, fuzzy\n"
      "msgid \"{1} file\"\n"
      "msgid_plural \"{1} files\"\n"
      "msgstr[0] \"{1} файл\"\n"
      "msgstr[1] \"{1} файла\"\n"
      "msgstr[2] \"{1} файлов\"\n"
      "msgctxt \"several years\"\n"
      "msgid \"in {1}\"\n"
      "msgstr \"в {1} годах\"\n"
      "#~ msgid \"obsolete\"\n"
      "#~ msgstr \"устарело\"\n");
  ASSERT_EQ(catalogue.error, "");
  // The header, the quoted message, the plural and the one with a context make four; the obsolete
  // "#~" lines add nothing.
  ASSERT_EQ(catalogue.entries.size(), 4U);
  EXPECT_EQ(labgen::po_header_field(catalogue, "Plural-Forms"), "nplurals=3;");
  EXPECT_EQ(catalogue.entries[1].id, "a \"quoted\" {1}\n\tcontinued");
  EXPECT_EQ(catalogue.entries[1].strings, (std::vector<std::string>{"«{1}»\\"}));
  EXPECT_FALSE(catalogue.entries[1].fuzzy);
  EXPECT_EQ(catalogue.entries[2].id_plural, "{1} files");
  EXPECT_EQ(catalogue.entries[2].strings.size(), 3U);
  EXPECT_TRUE(catalogue.entries[2].fuzzy);
  EXPECT_EQ(catalogue.entries[2].line, 15);
  EXPECT_EQ(catalogue.entries[3].context, "several years");
  EXPECT_EQ(catalogue.entries[3].id, "in {1}");
  EXPECT_EQ(catalogue.entries[1].context, "");

  // Errors are compared whole here, including the line number, which points at the offending line
  // or, for an entry cut off at the end, at its last line.
  const struct {
    std::string_view text;
    std::string_view error;
  } kBad[] = {
      {"msgstr \"x\"\n", "line 1: msgstr without msgid"},
      {"msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n", "line 2: msgid without msgstr before it"},
      {"msgid \"a\"\n", "line 1: an entry without msgstr at the end"},
      {"msgid \"a\nmsgstr \"\"\n", "line 1: a badly quoted string"},
      {"msgid \"a\\q\"\nmsgstr \"\"\n", "line 1: a badly quoted string"},
      {"\"stray\"\n", "line 1: a string that belongs to no keyword"},
      {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[1] \"x\"\n",
       "line 3: expected msgstr[0] of the plural message"},
      {"msgid \"a\"\nmsgstr \"x\"\nmsgstr \"y\"\n", "line 3: a msgstr out of place"},
      {"msgctxt \"c\"\nmsgctxt \"d\"\nmsgid \"a\"\nmsgstr \"x\"\n",
       "line 2: msgctxt inside an entry"},
      {"msgctxt \"c\"\n", "line 1: an entry without msgstr at the end"},
      {"msgid \"a\"\nmsgfoo \"x\"\n", "line 2: unknown keyword 'msgfoo'"},
  };
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.text);
    const labgen::PoCatalogue bad = labgen::parse_po(c.text);
    EXPECT_EQ(bad.error, c.error);
    // One error discards everything, even an entry already complete, such as "a" before the second
    // msgstr.
    EXPECT_TRUE(bad.entries.empty());
  }
}

}  // namespace
