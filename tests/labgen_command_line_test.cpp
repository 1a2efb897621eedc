/*
 * Checks how labgen turns typed text into requests: variant lists into a set of numbers, that set
 * into words, a variant into a file name, a path into folder and name, and a whole command line
 * into one command. Tables of cases drive much of it, with a loop that traces the failing case by
 * name. Refusals come back as values, either a status whose ok is false or a result without a
 * command, along with an error text. The tests look for a fragment of that text, so the wording
 * around the fragment can change freely.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "labgen/command_line.h"
#include "labgen/lab_kind.h"
#include "labgen/output_batch.h"
#include "labgen/variant_list.h"

namespace {

using labgen::VariantSet;

// Each case adds its lists one after another to the same set, so overlaps merge: "3,1-4" and then
// "2" give {1, 2, 3, 4}, with 3 and 2 stored once. Leading zeros are dropped, and a range with
// equal ends, "5-5", is one variant.
TEST(VariantList, AcceptedLists) {
  const struct {
    std::vector<std::string_view> lists;
    VariantSet expected;
  } kCases[] = {
      {{"7"}, {7}},
      {{"0"}, {0}},
      {{"65535"}, {65535}},
      {{"007"}, {7}},
      {{"1-3"}, {1, 2, 3}},
      {{"5-5"}, {5}},
      {{"1,5,9-12"}, {1, 5, 9, 10, 11, 12}},
      {{"9-12,1,5"}, {1, 5, 9, 10, 11, 12}},
      {{"3,1-4", "2"}, {1, 2, 3, 4}},
      {{"65534-65535"}, {65534, 65535}},
      // As people type lists: blanks, en and em dashes, ';' as a separator.
      {{"1, 5, 9-12"}, {1, 5, 9, 10, 11, 12}},
      {{" 7 "}, {7}},
      {{"9 - 12 ;1"}, {1, 9, 10, 11, 12}},
      {{"1\u20133,7\u20148"}, {1, 2, 3, 7, 8}},
      {{"1;5"}, {1, 5}},
      {{"1,\t5"}, {1, 5}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lists.front());
    VariantSet variants;
    // A refused list ends the test here, since comparing a half-filled set afterwards would say
    // nothing useful.
    for (const auto list : c.lists) ASSERT_TRUE(labgen::add_variant_list(list, variants).ok);
    EXPECT_EQ(variants, c.expected);
  }
  // The full range is the edge case for a 16-bit variant: a std::uint16_t counter wraps from 65535
  // to 0, so a loop up to and including 65535 would not end by itself. The 65536 numbers also need
  // a wider type for their count.
  VariantSet all;
  ASSERT_TRUE(labgen::add_variant_list("0-65535", all).ok);
  EXPECT_EQ(all.size(), 65536u);
}

// The message depends on where the fault sits. A lone "65536" is reported as no variant number,
// but "0-65536" as no range, because a bad bound condemns the whole item. Two numbers with only a
// blank between them stay one item, so '1 5' is quoted whole.
TEST(VariantList, RejectedLists) {
  const struct {
    std::string_view list;
    std::string_view message_part;
  } kCases[] = {
      {"", "empty"},
      {"65536", "'65536' is not a variant number"},
      {"99999999999", "not a variant number"},
      {"x", "'x' is not a variant number"},
      {"+7", "not a variant number"},
      {" ", "empty"},
      {"1 5", "'1 5' is not a variant number"},
      {"1, ,2", "empty item"},
      {"1;", "empty item"},
      {"1\u2212"
       "3",
       "not a variant number"},  // a minus sign is no dash
      {"1\u2013", "not a range"},
      {"1,,2", "empty item"},
      {"1,", "empty item"},
      {",1", "empty item"},
      {"9-2", "'9-2' is a descending range"},
      {"1-", "'1-' is not a range"},
      {"-", "not a range"},
      {"1-2-3", "not a range"},
      {"0-65536", "not a range"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.list);
    // The set starts with 4 in it, so the last check notices both a list that adds its good items
    // before failing, such as the 1 of "1,,2", and a failure that empties the set.
    VariantSet variants{4};
    const auto status = labgen::add_variant_list(c.list, variants);
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.error.find(c.message_part), std::string::npos) << status.error;
    EXPECT_EQ(variants, VariantSet{4}) << "a rejected list adds nothing";
  }
}

// Runs of three or more become "first to last", while a run of two is listed number by number. In
// {1, 2, 4, 5, 6} the 1 and 2 stay separate, 4, 5 and 6 fold into "4 to 6", and "and" joins the
// last item.
TEST(VariantList, Description) {
  EXPECT_EQ(labgen::describe_variants({10, 100, 101, 102, 103, 109}), "10, 100 to 103 and 109");
  EXPECT_EQ(labgen::describe_variants({7}), "7");
  EXPECT_EQ(labgen::describe_variants({7, 8}), "7 and 8");
  EXPECT_EQ(labgen::describe_variants({1, 2, 4, 5, 6}), "1, 2 and 4 to 6");
}

// The short form holds exactly two digits: 7 is padded to 07, and longer numbers keep their first
// two, so 109 gives 10 and 65535 gives 65. Different variants can therefore share a short name.
// The full form writes the number as it is, without padding or cutting. For lab67 the digits
// follow the prefix "Lab_6-7" directly, so variant 5 gives "Lab_6-705.txt".
TEST(FileName, ProgramNamesAndFullNames) {
  using labgen::Lab;
  const struct {
    Lab lab;
    std::uint16_t variant;
    bool full;
    const char* name;
  } kCases[] = {
      {labgen::lab_of(lab::kLab1), 0, false, "Lab_1_00.txt"},
      {labgen::lab_of(lab::kLab1), 42, false, "Lab_1_42.txt"},
      {labgen::lab_of(lab::kLab5), 7, false, "Lab_5_07.txt"},
      {labgen::lab_of(lab::kLab67), 5, false, "Lab_6-705.txt"},
      {labgen::lab_of(lab::kLab67), 109, false, "Lab_6-710.txt"},
      {labgen::lab_of(lab::kLab1), 65535, false, "Lab_1_65.txt"},
      {labgen::lab_of(lab::kLab1), 100, true, "Lab_1_100.txt"},
      {labgen::lab_of(lab::kLab1), 7, true, "Lab_1_7.txt"},
      {labgen::lab_of(lab::kLab67), 65535, true, "Lab_6-765535.txt"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(labgen::file_name(c.lab, c.variant, c.full), c.name);
  }
}

// Takes the words by value so that a test can write them in braces. The vector is gone after the
// return, but its views point at string literals, which outlive it; a view of a temporary string
// would not be good enough here.
labgen::ParsedCommand parse(std::vector<std::string_view> args) {
  return labgen::parse_command_line(args);
}

TEST(CommandLine, GenerateRequests) {
  {
    // Two operands, "1-3" and "10", join into one set, and the upper-case extension of k.JSON
    // still selects the JSON format.
    const auto parsed = parse(
        {"lab5", "--year", "2026", "-o", "out", "--full-names", "--key", "k.JSON", "1-3", "10"});
    // A failed parse leaves command empty, so this must stop the test before command is
    // dereferenced below.
    ASSERT_TRUE(parsed.command) << parsed.error;
    const auto& request = parsed.command->generate;
    EXPECT_EQ(parsed.command->kind, labgen::CommandKind::kGenerate);
    EXPECT_EQ(request.lab, labgen::lab_of(lab::kLab5));
    EXPECT_EQ(request.year, 2026);
    EXPECT_EQ(request.output_folder, "out");
    EXPECT_TRUE(request.full_names);
    EXPECT_EQ(request.key_path, "k.JSON");
    EXPECT_EQ(request.key_format, labgen::KeyFormat::kJson);
    EXPECT_EQ(request.variants, (VariantSet{1, 2, 3, 10}));
  }
  {
    // Attached values, options after operands, "--" before an operand, repeats keep the last.
    const auto parsed = parse({"lab67", "7", "--year=1999", "-oa/b", "--key=x.csv", "--output=c",
                               "--year", "2001", "--", "8"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    const auto& request = parsed.command->generate;
    EXPECT_EQ(request.lab, labgen::lab_of(lab::kLab67));
    EXPECT_EQ(request.year, 2001);
    // -o and --output are two spellings of one option, so the later c replaces the a/b attached to
    // -o.
    EXPECT_EQ(request.output_folder, "c");
    EXPECT_FALSE(request.full_names);
    EXPECT_EQ(request.key_format, labgen::KeyFormat::kCsv);
    EXPECT_EQ(request.variants, (VariantSet{7, 8}));
  }
  {
    const auto parsed = parse({"lab1", "0"});
    ASSERT_TRUE(parsed.command);
    // The parser leaves the year unset instead of filling it in, which keeps this result
    // independent of the date of the run.
    EXPECT_FALSE(parsed.command->generate.year) << "no year: the current one";
    EXPECT_EQ(parsed.command->generate.output_folder, ".");
    EXPECT_FALSE(parsed.command->generate.key_path);
  }
}

TEST(CommandLine, HelpVersionAndVerify) {
  EXPECT_EQ(parse({"--help"}).command->kind, labgen::CommandKind::kHelp);
  EXPECT_EQ(parse({"lab1", "9-1", "--version", "--bogus"}).command->kind,
            labgen::CommandKind::kVersion)
      << "--version acts at once: nothing after it, and no operand, is looked at";
  EXPECT_FALSE(parse({"lab1", "--bogus", "--version"}).command)
      << "an option error before --version comes first, as with getopt";
  EXPECT_FALSE(parse({"lab1", "--", "--help"}).command) << "after --, --help is an operand";
  const auto parsed = parse({"verify", "--year", "2030", "Lab_1_07.txt"});
  ASSERT_TRUE(parsed.command) << parsed.error;
  EXPECT_EQ(parsed.command->kind, labgen::CommandKind::kVerify);
  EXPECT_EQ(parsed.command->verify.files, std::vector<std::string>{"Lab_1_07.txt"});
  // A single year is stored as a range whose two ends are equal, so verify has one form to deal
  // with.
  EXPECT_EQ(parsed.command->verify.years, (labgen::YearRange{2030, 2030}));
  const auto range = parse({"verify", "f.txt", "--year=2016-2026"});
  ASSERT_TRUE(range.command) << range.error;
  EXPECT_EQ(range.command->verify.years, (labgen::YearRange{2016, 2026}));
  EXPECT_FALSE(parse({"verify", "f.txt"}).command->verify.years) << "the default range";
  // With a key, verify takes several files; without one, a second file is refused as an extra
  // operand, as UsageErrors shows.
  const auto keyed = parse({"verify", "--key", "key.csv", "a.txt", "b.txt"});
  ASSERT_TRUE(keyed.command) << keyed.error;
  EXPECT_EQ(keyed.command->verify.key, "key.csv");
  EXPECT_EQ(keyed.command->verify.files, (std::vector<std::string>{"a.txt", "b.txt"}));
  const auto with_files = parse({"lab1", "--key", "class/key.csv", "--key-with-files", "1"});
  ASSERT_TRUE(with_files.command) << with_files.error;
  EXPECT_TRUE(with_files.command->generate.key_with_files);
}

TEST(CommandLine, UnlikeCountAndRoster) {
  {
    // The values of --unlike are kept as plain text at this stage: a file name and "2025:1-30"
    // land side by side in the same list.
    const auto parsed = parse({"lab1", "--unlike", "old.csv", "--count", "30", "--unlike=2025:1-30",
                               "--roster", "class.csv"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    const auto& request = parsed.command->generate;
    EXPECT_EQ(request.count, 30);
    EXPECT_EQ(request.unlike, (std::vector<std::string>{"old.csv", "2025:1-30"}))
        << "--unlike adds up, in order";
    EXPECT_EQ(request.roster, "class.csv");
    // --count replaces the list of variants, so the set stays empty and the two are not accepted
    // together.
    EXPECT_TRUE(request.variants.empty());
  }
  {
    // A roster may stand in for VARIANTS: its students without a variant take 1, 2, ...
    const auto parsed = parse({"lab5", "--roster", "class.csv"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_FALSE(parsed.command->generate.count);
    EXPECT_TRUE(parsed.command->generate.variants.empty());
  }
}

// A refused command line gives no command and one message. An option that needs a value takes the
// next word even if it starts with a dash, so "--year -2026" is an invalid year and not an unknown
// option. A year range is good for verify but refused for a lab. A key name needs something before
// its extension and no slash after it, which rules out ".csv" and "dir.csv/".
TEST(CommandLine, UsageErrors) {
  const struct {
    std::vector<std::string_view> args;
    std::string_view message_part;
  } kCases[] = {
      {{}, "missing lab1, lab5, lab67 or verify"},
      {{"lab2", "1"}, "unknown data set 'lab2'"},
      {{"lab1"}, "missing VARIANTS"},
      {{"lab1", "--count", "3", "1-3"}, "--count takes the place of VARIANTS"},
      {{"lab1", "--count", "0"}, "invalid count '0'"},
      {{"lab1", "--count", "65536"}, "invalid count"},
      {{"lab1", "--unlike", "", "1"}, "empty --unlike"},
      {{"lab1", "--year", "2016-2026", "1"}, "applies to verify only"},
      {{"verify", "--year", "2026-2016", "f"}, "invalid year '2026-2016'"},
      {{"verify", "--year", "2016-", "f"}, "invalid year"},
      {{"verify", "--count", "3", "f"}, "'--count' does not apply"},
      {{"verify", "--unlike", "k.csv", "f"}, "'--unlike' does not apply"},
      {{"verify", "--roster", "r.csv", "f"}, "'--roster' does not apply"},
      {{"lab1", "1-x"}, "not a range"},
      {{"lab1", "--yaer", "2026", "1"}, "unrecognized option '--yaer'"},
      {{"lab1", "-x", "1"}, "unrecognized option '-x'"},
      {{"lab1", "1", "--year"}, "option '--year' requires an argument"},
      {{"lab1", "1", "-o"}, "option '-o' requires an argument"},
      {{"lab1", "--year", "0", "1"}, "invalid year '0'"},
      {{"lab1", "--year", "20260", "1"}, "invalid year"},
      {{"lab1", "--year", "-2026", "1"}, "invalid year"},
      {{"lab1", "--year=", "1"}, "invalid year ''"},
      {{"lab1", "--full-names=yes", "1"}, "doesn't allow an argument"},
      {{"lab1", "--key", "k.txt", "1"}, "cannot tell the key's format from 'k.txt'"},
      {{"lab1", "--key", "dir.csv/", "1"}, "cannot tell the key's format"},
      {{"lab1", "--key", ".csv", "1"}, "cannot tell the key's format"},
      {{"lab1", "-o", "", "1"}, "empty output folder"},
      {{"verify"}, "missing FILE"},
      {{"verify", "a", "b"}, "extra operand 'b'"},
      {{"verify", "-o", "d", "a"}, "'-o' does not apply to verify"},
      {{"verify", "--key", "k.csv", "--key-with-files", "a"}, "'--key-with-files' does not apply"},
      {{"verify", "--key", "", "a"}, "an empty key file name"},
      {{"lab1", "--key-with-files", "1"}, "applies to a --key only"},
      {{"lab1", "--key-with-files=1", "--key", "k.csv", "1"}, "doesn't allow an argument"},
  };
  for (const auto& c : kCases) {
    // The first case has no words at all, so the trace shows the expected message; taking the
    // front of an empty vector would be undefined.
    SCOPED_TRACE(c.message_part);
    const auto parsed = parse(c.args);
    EXPECT_FALSE(parsed.command);
    EXPECT_NE(parsed.error.find(c.message_part), std::string::npos) << parsed.error;
  }
}

// The path is cut at its last slash. Without a slash the folder is ".", and a file directly under
// the root keeps "/" as its folder. A path that ends in a folder, such as "a/", "a/.." or ".",
// gives two empty strings, not a folder with an empty name.
TEST(SplitPath, FolderAndName) {
  const struct {
    std::string_view path;
    const char* folder;
    const char* name;
  } kCases[] = {
      {"k.csv", ".", "k.csv"},    {"a/b/k.csv", "a/b", "k.csv"},
      {"/k.json", "/", "k.json"}, {"a/", "", ""},
      {"a/..", "", ""},           {".", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const auto split = labgen::split_path(c.path);
    EXPECT_EQ(split.folder, c.folder);
    EXPECT_EQ(split.name, c.name);
  }
}

}  // namespace
