// Reading back the files an answer key records (labgen/key_files.h), on keys as labgen writes
// them and on texts that are no key.
#include "labgen/key_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// 64 characters is the length of a SHA-256 in hexadecimal, and 'a' and 'b' are hexadecimal digits,
// so these pass the check of form that "xyz" fails below.
const std::string kSha(64, 'a');
const std::string kOtherSha(64, 'b');

// Reads in binary mode so that line ends reach the parser unchanged. A file that cannot be opened
// gives an empty string, not an exception.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(LABGEN_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The reader receives the text without its file name, so it has to tell CSV from JSON by the
// content. Both forms must give the same first record.
TEST(KeyFiles, TheGoldenKeysInBothForms) {
  for (const char* name : {"labgen_key_lab67_2026.csv", "labgen_key_lab67_2026.json"}) {
    const labgen::KeyFiles key = labgen::read_key_files(golden(name));
    ASSERT_EQ(key.error, "") << name;
    // front() of an empty vector is undefined, hence a check that ends the test.
    ASSERT_FALSE(key.files.empty()) << name;
    const labgen::KeyFile& first = key.files.front();
    EXPECT_EQ(first.program, "lab67gen") << name;
    EXPECT_EQ(first.variant, 1) << name;
    EXPECT_EQ(first.year, 2026) << name;
    EXPECT_EQ(first.file, "Lab_6-701.txt") << name;
    EXPECT_EQ(first.sha256, "fc6fb39cd28799164af35128f2d2c90750c28e3a78dc10fbc4c65464e78204ed")
        << name;
    EXPECT_EQ(first.student, "") << name;
  }
}

TEST(KeyFiles, StudentsWithQuotesEscapesAndSharedFiles) {
  // CSV: the student column first, a name in quotes; two students given one variant.
  const std::string csv =
      "student,variant,year,file,sha256,r_12\n"
      "\"Smith, Jo\",7,2026,Lab_1_07.txt," +
      kSha +
      ",0.5\n"
      "Петрова Анна,7,2026,Lab_1_07.txt," +
      kSha +
      ",0.5\n"
      "Boris,8,2026,Lab_1_08.txt," +
      kOtherSha + ",NA\n";
  const labgen::KeyFiles from_csv = labgen::read_key_files(csv);
  ASSERT_EQ(from_csv.error, "");
  // One hash can belong to several students. The matches come in the order of the key, and Boris,
  // whose hash differs, is left out.
  const auto shared = labgen::files_with_hash(from_csv, kSha);
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0].student, "Smith, Jo");
  EXPECT_EQ(shared[1].student, "Петрова Анна");
  // This CSV has no program column, so the name has to follow from the other fields of the record.
  EXPECT_EQ(shared[1].program, "lab1gen");
  EXPECT_TRUE(labgen::files_with_hash(from_csv, std::string(64, 'c')).empty());

  // JSON: escapes of every kind in a name, nested values skipped, the program from its field.
  const std::string json =
      "{\n  \"program\": \"lab5gen\",\n  \"year\": 2026,\n"
      "  \"conventions\": {\"a\": \"b\"},\n  \"variants\": [\n"
      "    {\"student\": \"\\u041f\\u0435\\u0442\\u0440\\u043e\\u0432\\u0430 "
      "\\\"A\\\" \\ud83d\\ude00\", \"variant\": 27, \"year\": 2026, "
      "\"file\": \"Lab_5_27.txt\", \"sha256\": \"" +
      kSha +
      "\", \"active_factors\": [1, 3], \"f_p\": null, \"ok\": true}\n  ],\n"
      "  \"unlike\": [{\"source\": \"x\", \"files\": 1}], \"left_out\": []\n}\n";
  const labgen::KeyFiles from_json = labgen::read_key_files(json);
  ASSERT_EQ(from_json.error, "");
  ASSERT_EQ(from_json.files.size(), 1u);
  EXPECT_EQ(from_json.files[0].student, "Петрова \"A\" \xF0\x9F\x98\x80");
  EXPECT_EQ(from_json.files[0].program, "lab5gen");
  EXPECT_EQ(from_json.files[0].variant, 27);
}

// Faults range from a missing column to a bad field in a record and broken JSON. Variant 70000 is
// refused because it is above 65535, and records are counted from 1 after the header line.
TEST(KeyFiles, WhatIsNoKey) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"student\nAnna\n", "not an answer key that labgen wrote"},
      {"variant,file,sha256\n1,Lab_1_01.txt," + kSha + "\n", "no variant, year, file and sha256"},
      {"variant,year,file,sha256\n1,2026,Lab_1_01.txt,xyz\n", "record 1: a sha256 that is not"},
      {"variant,year,file,sha256\n70000,2026,Lab_1_01.txt," + kSha + "\n", "record 1: a variant"},
      {"{\"program\": \"lab1gen\"}", "not an answer key"},
      {"{\"program\": \"lab1gen\", \"variants\": [{\"variant\": 1, \"year\": 2026, "
       "\"file\": \"Lab_1_01.txt\", \"sha256\": \"" +
           kSha + "\"}",
       "JSON byte"},
      // What is no JSON: a bare word where a value goes.
      {"{\"program\": \"lab1gen\", \"variants\": [{\"variant\": 1, \"year\": 2026, "
       "\"file\": \"Lab_1_01.txt\", \"sha256\": \"" +
           kSha + "\", \"r_12\": abc}]}",
       "a value expected"},
  };
  for (const auto& c : cases) {
    const labgen::KeyFiles key = labgen::read_key_files(c.text);
    EXPECT_NE(key.error.find(c.error), std::string::npos) << c.text << " -> " << key.error;
    // A failed read returns no files, even if records before the fault were complete, as in the
    // JSON that breaks off after its first record.
    EXPECT_TRUE(key.files.empty()) << c.text;
  }
}

}  // namespace
