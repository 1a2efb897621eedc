/*
 * Checks how text from outside becomes records, students, folders and hashes. CSV is tested first,
 * whole and record by record, then rosters, whose entries carry a student, a folder, a variant and
 * a row number, and last the older answer keys and year lists whose variants are to be avoided.
 * Most tests walk a table of inputs, with SCOPED_TRACE naming the row that failed. Refusals are
 * tested as closely as successes: the message must hold the expected words, and a refused roster
 * or key must leave nothing behind.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "labgen/answer_key.h"
#include "labgen/csv_text.h"
#include "labgen/roster.h"
#include "labgen/unicode_text.h"
#include "labgen/unlike.h"

namespace {

TEST(CsvText, SpreadsheetDialect) {
  // The separator is chosen by count: 'a;b,c;d' has two semicolons and one comma, so 'b,c' stays
  // one field. A line with nothing on it and a line of bare separators both give an empty record,
  // while a quoted empty field counts as content, so '"",' gives two empty fields.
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
      {"a\tb\r1\t2\r", {{"a", "b"}, {"1", "2"}}},  // TABs, line ends of a CR alone
      {"a;b,c;d\n1;2,3;4\n", {{"a", "b,c", "d"}, {"1", "2,3", "4"}}},  // the most of the three
      {"a,b\n1, \"x, y\" ,2\n", {{"a", "b"}, {"1", "x, y", "2"}}},     // spaces around quotes
      {"a,b\n\"x\"y,\"\"\n", {{"a", "b"}, {"xy", ""}}},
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

  // A record longer than its bound is refused before its fields past the bound are held.
  labgen::CsvReader reader("a,b\n1,2,3\n");
  // The bound is set before the first read. The header has exactly 2 fields and passes; '1,2,3' is
  // the first record over it.
  reader.limit_fields(2);
  labgen::CsvRecord record;
  EXPECT_TRUE(reader.next(record));
  EXPECT_FALSE(reader.next(record));
  EXPECT_EQ(reader.error(), "record 2 has more than 2 fields");
}

// Records are handed on one at a time with their numbers (a blank line counts), and the
// reading stops where the taker says so, before a later fault of the text is reached.
TEST(CsvText, RecordAtATime) {
  std::vector<std::pair<std::size_t, labgen::CsvRecord>> seen;
  const std::string error = labgen::for_each_csv_record(
      "a,b\n\n1,2\nstop\n\"never closed\n", [&](labgen::CsvRecord& record, std::size_t number) {
        // The record comes by reference, so it is copied here to outlast the call.
        seen.emplace_back(number, record);
        return record != labgen::CsvRecord{"stop"};
      });
  EXPECT_EQ(error, "");
  // 'stop' is in the list because the callback stores a record before it returns false. The
  // unclosed quote after it is never read, which is why the error above is empty.
  const std::vector<std::pair<std::size_t, labgen::CsvRecord>> expected = {
      {1, {"a", "b"}}, {2, {}}, {3, {"1", "2"}}, {4, {"stop"}}};
  EXPECT_EQ(seen, expected);
}

// Column names match whatever their case, order and surrounding spaces, and the spaces around a
// name or a number are dropped as well. A student without a variant is accepted.
TEST(Roster, StudentsAndVariants) {
  const labgen::Roster roster =
      labgen::parse_roster("Variant, Student \n3, Anna \n,Boris\n\n,Дарья\n");
  ASSERT_TRUE(roster.ok) << roster.error;
  // ASSERT, not EXPECT: the lines below index the entries, and too few of them would be read out
  // of bounds.
  ASSERT_EQ(roster.entries.size(), 3u);
  EXPECT_EQ(roster.entries[0].student, "Anna");
  EXPECT_EQ(roster.entries[0].variant, 3);
  EXPECT_EQ(roster.entries[1].student, "Boris");
  EXPECT_FALSE(roster.entries[1].variant);
  EXPECT_EQ(roster.entries[2].student, "Дарья");
  EXPECT_EQ(roster.entries[2].row, 5u) << "the blank line counts as a row, as in a spreadsheet";
}

// A name becomes a folder that every system makes alike, or is refused as none can be.
TEST(Roster, StudentFolders) {
  // Three outcomes are covered. Characters that Windows forbids in names become one underscore
  // each, and dots and spaces at the end are dropped, so 'Иванов И.И.' loses only its last dot.
  // Path separators, control and invisible characters, leading dots and broken UTF-8 are refused.
  // So are device names, judged by what stands before the first dot in any case and without spaces
  // at its end: 'aux.tar.gz' and 'prn .txt' are refused, 'COM10' and 'Con Air' are not.
  const struct {
    std::string_view name;
    std::string_view folder;  // "" when refused
    std::string_view why;     // part of the refusal
  } kCases[] = {
      {"Anna", "Anna", ""},
      {"Anna Maria O'Neil", "Anna Maria O'Neil", ""},
      {"Иванов И.И.", "Иванов И.И", ""},
      {"Anna. . ", "Anna", ""},
      {"Anna?", "Anna_", ""},
      {"a<b>c:d\"e|f?g*h", "a_b_c_d_e_f_g_h", ""},
      {"E\xCC\x81lise", "\xC3\x89lise", ""},  // E and a combining acute accent, composed
      {"\xD0\x98\xCC\x86", "\xD0\x99", ""},   // И and a combining breve: Й
      {"A. Smith", "A. Smith", ""},
      {"Connie", "Connie", ""},
      {"Con Air", "Con Air", ""},
      {"COM0", "COM0", ""},
      {"COM10", "COM10", ""},
      {"nullable.txt", "nullable.txt", ""},
      {"", "", "empty"},
      {".", "", "starts with a dot"},
      {"..", "", "starts with a dot"},
      {".profile", "", "starts with a dot"},
      {"../x", "", "path separator"},
      {"x/..", "", "path separator"},
      {"a\\b", "", "path separator"},
      {"tab\there", "", "control character, U+0009"},
      {"line\nend", "", "control character, U+000A"},
      {"del\x7f", "", "U+007F"},
      {"Anna\xC2\x85", "", "U+0085"},      // next line, a C1 control
      {"An\xE2\x80\x8Bna", "", "U+200B"},  // a zero-width space
      {"\xE2\x80\xAE"
       "anna",
       "", "U+202E"},                      // right-to-left override
      {"Anna\xE2\x80\xA8", "", "U+2028"},  // line separator
      {"\xEF\xBB\xBF"
       "Anna",
       "", "U+FEFF"},  // a byte order mark inside the text
      {"\xC3\x28", "", "not UTF-8"},
      {"\xC0\xAF", "", "not UTF-8"},  // an overlong '/'
      {"CON", "", "device on Windows"},
      {"con", "", "device on Windows"},
      {"CON.", "", "device on Windows"},  // the dot dropped, it is CON
      {"Nul.txt", "", "device on Windows"},
      {"aux.tar.gz", "", "device on Windows"},
      {"prn .txt", "", "device on Windows"},
      {"COM1", "", "device on Windows"},
      {"lpt9.csv", "", "device on Windows"},
      {"COM\xC2\xB9", "", "device on Windows"},  // COM with a superscript one
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const labgen::StudentFolder folder = labgen::student_folder_name(c.name);
    EXPECT_EQ(folder.folder, c.folder);
    // An accepted name needs its own check: every string contains the empty one, so the search
    // below would pass whatever the refusal said.
    if (c.why.empty()) {
      EXPECT_EQ(folder.refusal, "");
    } else {
      EXPECT_NE(folder.refusal.find(c.why), std::string::npos) << folder.refusal;
    }
  }
  // The bound is inclusive and counts bytes, not letters. A Cyrillic letter takes 2 bytes in
  // UTF-8, so 50 of them already fill it.
  EXPECT_EQ(labgen::student_folder_name(std::string(100, 'a')).refusal, "");
  EXPECT_EQ(labgen::student_folder_name(std::string(101, 'a')).refusal,
            "it is longer than 100 bytes");
}

// Folders that are one on a system that ignores case or composes characters.
TEST(Roster, FolderIdentity) {
  // Case and the way an accent is encoded are ignored, but the letters themselves are not: 'Елкин'
  // and 'Ёлкин' are two students and must keep two folders.
  const struct {
    std::string_view a, b;
    bool same;
  } kCases[] = {
      {"Anna", "ANNA", true},
      {"Иванов", "иванов", true},
      {"ЁЛКИН", "ёлкин", true},
      {"\xC3\x89lise", "\xC3\xA9lise", true},   // É and é
      {"\xC3\x89lise", "e\xCC\x81lise", true},  // É and e with a combining accent
      {"ΣΟΦΊΑ", "σοφία", true},
      {"Иванов", "Иванова", false},
      {"Елкин", "Ёлкин", false},
      {"Anna", "Anna_", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    // The names go through student_folder_name first, so the folders are compared and not the raw
    // names. A refused name would give an empty folder here, and two such would look alike, so the
    // table holds only names that are accepted.
    const std::string a = labgen::student_folder_name(c.a).folder;
    const std::string b = labgen::student_folder_name(c.b).folder;
    EXPECT_EQ(labgen::folder_identity(a) == labgen::folder_identity(b), c.same);
  }
}

// One roster as a Russian spreadsheet saves it in each of its encodings: the same students.
TEST(Roster, Encodings) {
  const std::string utf8 = "ФИО;Группа\r\nИванов И.И.;ПМ-21\r\nЁлкина Анна;ПМ-21\r\n";
  // Writes the byte order mark and then one 16-bit unit for each character, which is enough
  // because the roster has no character above U+FFFF and so needs no surrogate pairs. Ф, U+0424,
  // becomes the bytes 04 24 in big-endian order and 24 04 in little-endian.
  const auto utf16 = [&](bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    const std::u32string chars = *labgen::utf8_to_code_points(utf8);
    for (const char32_t c : chars) {
      const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
      out += big ? std::string{high, low} : std::string{low, high};
    }
    return out;
  };
  // Windows-1251: ФИО;Группа / Иванов И.И.;ПМ-21 / Ёлкина Анна;ПМ-21
  const std::string cp1251 =
      "\xD4\xC8\xCE;\xC3\xF0\xF3\xEF\xEF\xE0\r\n\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8.;\xCF\xCC-21\r\n"
      "\xA8\xEB\xEA\xE8\xED\xE0 \xC0\xED\xED\xE0;\xCF\xCC-21\r\n";
  // Only Windows-1251 is noted, as it is the one encoding here that has to be inferred: it has no
  // mark, and its bytes are not valid UTF-8. The first two, D4 C8, already show it, since D4 would
  // need a byte from 80 to BF after it.
  const struct {
    std::string name;
    std::string bytes;
    bool noted;
  } kCases[] = {{"UTF-8", utf8, false},
                {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, false},
                {"UTF-16 LE", utf16(false), false},
                {"UTF-16 BE", utf16(true), false},
                {"Windows-1251", cp1251, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const labgen::Roster roster = labgen::parse_roster(c.bytes);
    ASSERT_TRUE(roster.ok) << roster.error;
    EXPECT_EQ(roster.windows_1251, c.noted);
    ASSERT_EQ(roster.entries.size(), 2u);
    EXPECT_EQ(roster.entries[0].student, "Иванов И.И.");
    EXPECT_EQ(roster.entries[0].folder, "Иванов И.И");
    EXPECT_EQ(roster.entries[1].student, "Ёлкина Анна");
    EXPECT_EQ(roster.entries[1].row, 3u);
  }
  // After the mark one byte is left, half of a UTF-16 unit. The literal is split because a
  // hexadecimal escape takes in all the hexadecimal digits that follow, and 'a' is one.
  EXPECT_NE(labgen::parse_roster("\xFF\xFE"
                                 "a")
                .error.find("not UTF-16"),
            std::string::npos);
  // The byte FF is the letter я in Windows-1251, but a UTF-8 mark settles the encoding, so a bad
  // byte after it is an error and not a reason to try the other one.
  EXPECT_NE(labgen::parse_roster("\xEF\xBB\xBF"
                                 "student\n\xFF\n")
                .error.find("not UTF-8"),
            std::string::npos);
}

TEST(Roster, OneColumnUnderNoKnownHeader) {
  // Its first line is taken as the column's name and kept for the note that says so, since a
  // roster written without a header would otherwise lose its first student unseen.
  EXPECT_EQ(labgen::parse_roster("Список группы\nИванов\n").unknown_header, "Список группы");
  // The case the note exists for: the first student has been taken as the column's name, and only
  // unknown_header shows it. The two rosters below have a known name in their header, so nothing
  // is kept.
  EXPECT_EQ(labgen::parse_roster("Иванов И.И.\nПетров П.П.\n").unknown_header, "Иванов И.И.");
  EXPECT_EQ(labgen::parse_roster(" ФИО \nИванов\n").unknown_header, "");
  EXPECT_EQ(labgen::parse_roster("ФИО;Группа\nИванов;1\n").unknown_header, "");
}

TEST(Roster, Columns) {
  // With several known columns the earlier in the list of the error message wins: 'full name' over
  // 'name', 'студент' over 'фамилия'. A single column needs no known name. A record may run past
  // the header only with empty fields, so 'Anna,3,,' passes and 'Anna,3,x' does not. Two rows that
  // lead to one folder are refused, and the message tells a repeated name from different names
  // that meet in one folder.
  const struct {
    std::string_view text;
    std::vector<std::string> students;  // empty: refused
    std::string_view error;
  } kCases[] = {
      {"Student\nAnna\n", {"Anna"}, ""},
      {" ФИО ;Группа\nИванов;1\n", {"Иванов"}, ""},
      {"№\tФамилия И.О.\tВариант\n1\tИванов И.И.\t5\n", {"Иванов И.И."}, ""},
      {"Ф.И.О.,Group\nPetrov,1\n", {"Petrov"}, ""},
      {"Full Name,Name\nAnna Petrova,Anna\n", {"Anna Petrova"}, ""},  // the fuller one
      {"Фамилия;Студент\nИванов;Иванов Иван\n", {"Иванов Иван"}, ""},
      {"Список группы\nИванов\nПетров\n", {"Иванов", "Петров"}, ""},  // one column
      {"Группа;Телефон\nПМ-21;123\n",
       {},
       "row 1: no column of students' names among 'Группа', 'Телефон'"},
      {"Группа;Телефон\n",
       {},
       "one of student, студент, full name, фио, ф.и.о., фамилия и.о., name, фамилия"},
      {"student\nIvanov, Ivan\n", {}, "row 2: 2 fields, but the line of column names has 1"},
      {"student,variant\nAnna,3,x\n", {}, "row 2: 3 fields"},
      {"student,variant\nAnna,3,,\n", {"Anna"}, ""},  // empty fields past the columns
      {"variant,student\n3, \"Ivanov, Ivan\" \n", {"Ivanov, Ivan"}, ""},
      {"student\rAnna\rBoris\r", {"Anna", "Boris"}, ""},
      {"student\n\"Anna\n", {}, "row 2: a quoted field is not closed"},
      {"student\nAnna\nANNA\n", {}, "rows 2 and 3: 'Anna' and 'ANNA' would be one folder"},
      {"student\nИванов\nиванов\n", {}, "rows 2 and 3: 'Иванов' and 'иванов' would be one folder"},
      {"student\nAnna?\nAnna*\n",
       {},
       "rows 2 and 3: 'Anna?' and 'Anna*' would both be the folder 'Anna_'"},
      {"student\nAnna\n\nAnna\n", {}, "row 4: the name 'Anna' is a duplicate of row 2"},
      {"student\nA\xE2\x80\x8Bnna\n",
       {},
       "row 2: the name 'A<U+200B>nna' cannot be a folder: it holds an invisible"},
      {"student,variant\n,3\n", {}, "row 2: the name is empty"},
      {"student,variant\nAnna,x\n", {}, "row 2: 'x' is not a variant number"},
      {"student\n\n", {}, "no student"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const labgen::Roster roster = labgen::parse_roster(c.text);
    std::vector<std::string> students;
    for (const auto& entry : roster.entries) students.push_back(entry.student);
    // Refused rosters have an empty list here, so this also checks that the students read before
    // the fault are not handed out.
    EXPECT_EQ(students, c.students);
    EXPECT_EQ(roster.ok, c.error.empty());
    EXPECT_NE(roster.error.find(c.error), std::string::npos) << roster.error;
  }
}

TEST(Unlike, Keys) {
  const std::string a(64, 'a'), b(64, 'b');
  // files is the number of new hashes, not of records: the first key has three variants, but two
  // share a hash, so it counts 2. A last record without its line end is refused even when all its
  // fields are there, as the last of them may have been cut short. The lab is told from the file
  // names in CSV and from "program" in JSON, and a key of another lab is refused.
  const struct {
    std::string text;
    std::size_t files;
    std::string_view error;
  } kCases[] = {
      {"variant,year,file,sha256\n1,2025,Lab_1_01.txt," + a + "\n2,2025,Lab_1_02.txt," + b +
           "\n3,2025,Lab_1_03.txt," + a + "\n",
       2, ""},
      {"# answer key of lab1gen for 2025\n# variant: ...\nvariant,year,file,sha256\n"
       "1,2025,Lab_1_01.txt," +
           a + "\n",
       1, ""},
      {"{\n  \"program\": \"lab1gen\",\n  \"variants\": [\n    {\"variant\": 1, \"sha256\": \"" +
           a + "\"}]\n}\n",
       1, ""},
      {"variant,year,file,sha256\n1,2025,Lab_5_01.txt," + a + "\n", 0,
       "a key of lab5gen, not of lab1gen"},
      {"{\"program\": \"lab67gen\", \"variants\": []}", 0, "a key of lab67gen, not of lab1gen"},
      {"variant,year,file,sha256\n1,2025,Lab_1_01.txt,xyz\n", 0, "line 2: a sha256 that is not"},
      {"student,variant\nAnna,1\n", 0, "no sha256 and file columns"},
      // Keys cut short or damaged: refused with the line, nothing taken from them.
      {"variant,year,file,sha256\n1,2025,Lab_1_01.txt," + a + "\n2,2025,Lab_1_0", 0,
       "line 3: 3 fields, but the key's columns are 4"},
      {"variant,year,file,sha256\n1,2025,Lab_1_01.txt," + a.substr(0, 30), 0,
       "line 2: a sha256 that is not"},
      {"variant,year,file,sha256,detectable\n1,2025,Lab_1_01.txt," + a + ",TR", 0,
       "line 2: the key ends inside this record"},
      {"variant,year,file,sha256\n1,2025,Lab_1_01.txt," + a + ",x\n", 0,
       "line 2: more than 4 fields"},
      {"variant,year,file,sha256\nx,2025,Lab_1_01.txt," + a + "\n", 0,
       "line 2: a variant that is not 0 to 65535"},
      {"variant,year,file,sha256\n1,0,Lab_1_01.txt," + a + "\n", 0, "line 2: a year that is"},
      {"variant,year,file,sha256\n1,2025,notes.txt," + a + "\n", 0,
       "line 2: 'notes.txt' is no file name"},
      {std::string(5000, ','), 0, "line 1: more than 1000 fields"},
      {"{\n  \"program\": \"lab1gen\",\n  \"variants\": [\n    {\"variant\": 1, \"sha256\": \"" +
           a + "\"},\n    {\"variant\": 2, \"sha",
       0, "line 5: the key ends before its JSON is closed"},
      {"{\"program\": \"lab1gen\", \"variants\": [{\"sha256\": \"" + a + "\"}]}\n}", 0,
       "text after the end of the JSON"},
      {"{\"program\": \"lab1gen\", \"variants\": [{\"variant\": 1}]}", 0,
       "a record without its sha256"},
      {"{\"program\": \"lab1gen\", \"variants\": [{\"sha256\": 5}]}", 0, "not a string"},
      {"{\"program\": \"lab1gen\", \"variants\": [{\"variant\": \"one\", \"sha256\": \"" + a +
           "\"}]}",
       0, "a value expected"},
      {"{\"program\": \"lab1gen\", \"variants\": " + std::string(100, '[') + "]}", 0,
       "nested too deep"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // The set starts with one entry, so the sizes below show two things: a good key adds to what
    // is there, and a refused one neither adds nor clears.
    std::set<std::string> hashes{"kept"};
    std::string error;
    EXPECT_EQ(labgen::add_key_hashes(c.text, labgen::lab_of(lab::kLab1), hashes, error), c.files);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(hashes.size(), c.files + 1);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(hashes.size(), 1u) << "a refused key adds nothing";
    }
  }
}

// Three results must be told apart. A good list gives a value. Text that does not look like a list
// gives none and leaves the error empty, so that it can be taken as a file name. A list with a
// fault gives none and sets the error.
TEST(Unlike, YearLists) {
  std::string error;
  const auto which = labgen::parse_year_variants("2025:1-3,9", error);
  ASSERT_TRUE(which) << error;
  EXPECT_EQ(which->year, 2025);
  EXPECT_EQ(which->variants, (labgen::VariantSet{1, 2, 3, 9}));
  // A year has at most four digits, so '12345:1' is a file name, and './' in front makes a file
  // name of what would otherwise be a list.
  for (const std::string_view path : {"old/key.csv", "./2025:1", "key.json", "12345:1"}) {
    error.clear();
    EXPECT_FALSE(labgen::parse_year_variants(path, error)) << path;
    EXPECT_EQ(error, "") << path << " is a file name";
  }
  EXPECT_FALSE(labgen::parse_year_variants("2025:1-x", error));
  EXPECT_NE(error.find("not a range"), std::string::npos) << error;
  // Cleared so that the message found below can only come from the next call. Year 0 has the form
  // of a list, so it is reported and not taken for a file name.
  error.clear();
  EXPECT_FALSE(labgen::parse_year_variants("0:1", error));
  EXPECT_NE(error.find("the year must be from 1 to 9999"), std::string::npos) << error;
}

// Only the last extension is replaced, whatever its case: 'a.b.csv' keeps its 'a.b', and 'Class
// 7.CSV' is treated like a name in small letters.
TEST(ConventionsFile, NamedAfterTheKey) {
  EXPECT_EQ(labgen::conventions_file_name("key.csv"), "key.conventions.txt");
  EXPECT_EQ(labgen::conventions_file_name("Class 7.CSV"), "Class 7.conventions.txt");
  EXPECT_EQ(labgen::conventions_file_name("a.b.csv"), "a.b.conventions.txt");
}

}  // namespace
