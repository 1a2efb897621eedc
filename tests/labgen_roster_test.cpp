#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/csv_text.h"
#include "labgen/roster.h"
#include "labgen/unlike.h"

namespace {

TEST(CsvText, SpreadsheetDialect) {
  const struct {
    std::string_view text;
    std::vector<labgen::CsvRecord> records;
  } kCases[] = {
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"\xEF\xBB\xBFstudent\nAnna\n", {{"student"}, {"Anna"}}},
      {"a;b\n\"x; y\";2\n", {{"a", "b"}, {"x; y", "2"}}},
      {"a,b\n\"say \"\"hi\"\"\",\"two\nlines\"\n", {{"a", "b"}, {"say \"hi\"", "two\nlines"}}},
      {"a,b\n\n,\n\"\",\n", {{"a", "b"}, {}, {}, {"", ""}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const labgen::CsvText csv = labgen::parse_csv(c.text);
    ASSERT_TRUE(csv.ok) << csv.error;
    EXPECT_EQ(csv.records, c.records);
  }
  const labgen::CsvText open = labgen::parse_csv("a\n\"never closed\n");
  EXPECT_FALSE(open.ok);
  EXPECT_EQ(open.error, "record 2: a quoted field is not closed");
}

// Records are handed on one at a time with their numbers (a blank line counts), and the
// reading stops where the taker says so, before a later fault of the text is reached.
TEST(CsvText, RecordAtATime) {
  std::vector<std::pair<std::size_t, labgen::CsvRecord>> seen;
  const std::string error = labgen::for_each_csv_record(
      "a,b\n\n1,2\nstop\n\"never closed\n", [&](labgen::CsvRecord& record, std::size_t number) {
        seen.emplace_back(number, record);
        return record != labgen::CsvRecord{"stop"};
      });
  EXPECT_EQ(error, "");
  const std::vector<std::pair<std::size_t, labgen::CsvRecord>> expected = {
      {1, {"a", "b"}}, {2, {}}, {3, {"1", "2"}}, {4, {"stop"}}};
  EXPECT_EQ(seen, expected);
}

TEST(Roster, StudentsAndVariants) {
  const labgen::Roster roster =
      labgen::parse_roster("Variant, Student \n3, Anna \n,Boris\n\n,Дарья\n");
  ASSERT_TRUE(roster.ok) << roster.error;
  ASSERT_EQ(roster.entries.size(), 3u);
  EXPECT_EQ(roster.entries[0].student, "Anna");
  EXPECT_EQ(roster.entries[0].variant, 3);
  EXPECT_EQ(roster.entries[1].student, "Boris");
  EXPECT_FALSE(roster.entries[1].variant);
  EXPECT_EQ(roster.entries[2].student, "Дарья");
  EXPECT_EQ(roster.entries[2].row, 5u) << "the blank line counts as a row, as in a spreadsheet";
}

TEST(Roster, UnsafeFolderNames) {
  const struct {
    std::string_view name;
    std::string_view why;  // "" for a safe name
  } kCases[] = {
      {"Anna", ""},
      {"Anna Maria O'Neil", ""},
      {"Дарья", ""},
      {std::string_view("abcdefghij", 10), ""},
      {"", "empty"},
      {".", "names a folder"},
      {"..", "names a folder"},
      {"../x", "path separator"},
      {"x/..", "path separator"},
      {"a\\b", "path separator"},
      {"C:x", "path separator"},
      {".profile", "starts with a dot"},
      {"tab\there", "control character"},
      {"line\nend", "control character"},
      {"del\x7f", "control character"},
      {"\xC3\x28", "not UTF-8"},
      {"\xC0\xAF", "not UTF-8"},  // an overlong '/'
      // Names that Windows would not make into a folder of that name.
      {"Anna.", "ends in a dot"},
      {"Anna ", "ends in a space"},
      {"CON", "device on Windows"},
      {"con", "device on Windows"},
      {"Nul.txt", "device on Windows"},
      {"aux.tar.gz", "device on Windows"},
      {"prn .txt", "device on Windows"},
      {"COM1", "device on Windows"},
      {"lpt9.csv", "device on Windows"},
      {"COM\xC2\xB9", "device on Windows"},  // COM with a superscript one
      {"Connie", ""},
      {"Con Air", ""},
      {"COM0", ""},
      {"COM10", ""},
      {"LPT", ""},
      {"nullable.txt", ""},
      {"A. Smith", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string why = labgen::unsafe_folder_name(c.name);
    if (c.why.empty()) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  EXPECT_EQ(labgen::unsafe_folder_name(std::string(100, 'a')), "");
  EXPECT_NE(labgen::unsafe_folder_name(std::string(101, 'a')).find("longer than 100 bytes"),
            std::string::npos);
}

TEST(Unlike, KeysAndYearLists) {
  const std::string a(64, 'a'), b(64, 'b');
  const struct {
    std::string text;
    std::size_t files;
    std::string_view error;
  } kCases[] = {
      {"variant,year,file,sha256\n1,2025,Lab_1_01.txt," + a + "\n2,2025,Lab_1_02.txt," + b +
           "\n3,2025,Lab_1_03.txt," + a + "\n",
       2, ""},
      {"# answer key of lab1gen for 2025\n# variant: ...\nvariant,year,file,sha256\n"
       "1,2025,Lab_1_01.txt," + a + "\n",
       1, ""},
      {"{\n  \"program\": \"lab1gen\",\n  \"variants\": [\n    {\"variant\": 1, \"sha256\": \"" + a +
           "\"}]\n}\n",
       1, ""},
      {"variant,year,file,sha256\n1,2025,Lab_5_01.txt," + a + "\n", 0,
       "a key of lab5gen, not of lab1gen"},
      {"{\"program\": \"lab67gen\", \"variants\": []}", 0, "a key of lab67gen, not of lab1gen"},
      {"variant,year,file,sha256\n1,2025,Lab_1_01.txt,xyz\n", 0, "row 2: a sha256 that is not"},
      {"student,variant\nAnna,1\n", 0, "no sha256 and file columns"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::set<std::string> hashes{"kept"};
    std::string error;
    EXPECT_EQ(labgen::add_key_hashes(c.text, labgen::Lab::kLab1, hashes, error), c.files);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(hashes.size(), c.files + 1);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(hashes.size(), 1u) << "a refused key adds nothing";
    }
  }

  std::string error;
  const auto which = labgen::parse_year_variants("2025:1-3,9", error);
  ASSERT_TRUE(which) << error;
  EXPECT_EQ(which->year, 2025);
  EXPECT_EQ(which->variants, (labgen::VariantSet{1, 2, 3, 9}));
  for (const std::string_view path : {"old/key.csv", "./2025:1", "key.json", "12345:1"}) {
    error.clear();
    EXPECT_FALSE(labgen::parse_year_variants(path, error)) << path;
    EXPECT_EQ(error, "") << path << " is a file name";
  }
  EXPECT_FALSE(labgen::parse_year_variants("2025:1-x", error));
  EXPECT_NE(error.find("not a range"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(labgen::parse_year_variants("0:1", error));
  EXPECT_NE(error.find("the year must be from 1 to 9999"), std::string::npos) << error;
}

TEST(ConventionsFile, NamedAfterTheKey) {
  EXPECT_EQ(labgen::conventions_file_name("key.csv"), "key.conventions.txt");
  EXPECT_EQ(labgen::conventions_file_name("Class 7.CSV"), "Class 7.conventions.txt");
  EXPECT_EQ(labgen::conventions_file_name("a.b.csv"), "a.b.conventions.txt");
}

}  // namespace
