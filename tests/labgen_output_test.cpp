#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/extended.h"
#include "common/fpu.h"
#include "common/run_frame.h"
#include "labgen/app.h"
#include "labgen/class_run.h"
#include "labgen/data_file.h"
#include "labgen/output_batch.h"
#include "labgen/table_text.h"
#include "labgen/verify.h"

namespace {

namespace fs = std::filesystem;

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("labgen_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::set<std::string> names(const fs::path& folder) const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  int run(std::vector<std::string> args) {
    std::vector<std::string_view> views(args.begin(), args.end());
    out_.str("");
    err_.str("");
    return labgen::run_labgen(views, out_, err_);
  }

  fs::path root_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(Folder, BatchAppearsOnlyAtCommit) {
  std::ofstream(root_ / "b.txt") << "old";
  fs::create_symlink(root_ / "target", root_ / "c.txt");
  {
    labgen::OutputBatch batch;
    const int folder = batch.add_folder(root_.string());
    batch.add(folder, "a.txt", "first\r\n");
    batch.add(folder, "b.txt", "second\r\n");
    auto& c = batch.create(folder, "c.txt");
    c.append("th");
    c.append("ird");
    EXPECT_EQ(names(root_).count("a.txt"), 0u) << "nothing under its name before commit";
    EXPECT_EQ(read(root_ / "b.txt"), "old");
    batch.commit();
  }
  EXPECT_EQ(names(root_), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(read(root_ / "a.txt"), "first\r\n");
  EXPECT_EQ(read(root_ / "b.txt"), "second\r\n") << "an existing file is replaced";
  EXPECT_FALSE(fs::is_symlink(root_ / "c.txt")) << "the link itself is replaced, not followed";
  EXPECT_FALSE(fs::exists(root_ / "target"));
  EXPECT_EQ(read(root_ / "c.txt"), "third");
  // The mode is the programs' own: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(root_ / "a.txt").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(Folder, BatchWithoutCommitLeavesNothing) {
  std::ofstream(root_ / "keep.txt") << "old";
  {
    labgen::OutputBatch batch;
    const int folder = batch.add_folder(root_.string());
    batch.add(folder, "a.txt", "x");
    batch.add(folder, "keep.txt", "new");
    batch.create(folder, "open.txt").append("half");
  }
  EXPECT_EQ(names(root_), std::set<std::string>{"keep.txt"});
  EXPECT_EQ(read(root_ / "keep.txt"), "old");
}

TEST_F(Folder, FoldersThatCannotBeUsed) {
  labgen::OutputBatch batch;
  EXPECT_THROW(batch.add_folder((root_ / "missing").string()), labgen::OutputError);
  std::ofstream(root_ / "file") << "x";
  EXPECT_THROW(batch.add_folder((root_ / "file").string()), labgen::OutputError);
  fs::create_directory(root_ / "Lab_1_07.txt");
  const int folder = batch.add_folder(root_.string());
  EXPECT_THROW(batch.check_replaceable(folder, "Lab_1_07.txt"), labgen::OutputError);
  EXPECT_NO_THROW(batch.check_replaceable(folder, "Lab_1_08.txt"));
}

// A batch locks its folders until it ends: a second batch into any of them, by any path, is
// refused before it writes anything; the same folder twice in one batch is one folder.
TEST_F(Folder, SecondBatchIntoAFolderIsRefused) {
  fs::create_directories(root_ / "out");
  fs::create_directories(root_ / "keys");
  const std::string out = (root_ / "out").string();
  const std::string keys = (root_ / "keys").string();
  {
    labgen::OutputBatch first;
    const int folder = first.add_folder(out);
    const int key_folder = first.add_folder(keys);
    EXPECT_NO_THROW(first.add_folder(out + "/."));
    first.add(folder, "a.txt", "a");
    first.create(key_folder, "k.csv").append("k");
    for (const std::string& path : {out, out + "/../out", keys}) {
      labgen::OutputBatch second;
      EXPECT_THROW(second.add_folder(path), labgen::FolderBusy) << path;
    }
    EXPECT_EQ(names(root_ / "out").size(), 1u) << "the first batch's file is still there";
    first.commit();
  }
  labgen::OutputBatch later;
  EXPECT_NO_THROW(later.add_folder(out));
  EXPECT_NO_THROW(later.add_folder(keys));
  EXPECT_EQ(names(root_ / "out"), std::set<std::string>{"a.txt"});
}

// Temporary files of a killed run are removed by the next batch into their folder; nothing else
// is, not even a name that merely looks like one.
TEST_F(Folder, StaleTemporariesAreRemoved) {
  const std::set<std::string> stale = {".labgen-123-0.tmp", ".labgen-4194304-65535.tmp",
                                       ".labgen-" + std::to_string(::getpid()) + "-0.tmp"};
  const std::set<std::string> look_alikes = {
      ".labgen-1-2.tmp.bak", ".labgen-x-1.tmp",   ".labgen--1.tmp",
      ".labgen-1-.tmp",      ".labgen-1.tmp",     "labgen-1-2.tmp",
      ".labgen-1-2.TMP",     ".labgen-1-2-3.tmp", "Lab_1_01.txt"};
  for (const std::string& name : stale) std::ofstream(root_ / name) << "old data";
  for (const std::string& name : look_alikes) std::ofstream(root_ / name) << "kept";
  fs::create_directory(root_ / ".labgen-5-6.tmp");  // of the form, but not a file
  std::ofstream(root_ / ".labgen-5-6.tmp" / "inside") << "kept";
  fs::create_symlink(root_ / "Lab_1_01.txt", root_ / ".labgen-7-8.tmp");
  {
    labgen::OutputBatch batch;
    const int folder = batch.add_folder(root_.string());
    batch.add(folder, "new.txt", "new");
    batch.commit();
  }
  std::set<std::string> expected = look_alikes;
  expected.insert({".labgen-5-6.tmp", ".labgen-7-8.tmp", "new.txt"});
  EXPECT_EQ(names(root_), expected);
  EXPECT_EQ(read(root_ / "Lab_1_01.txt"), "kept");
  EXPECT_EQ(read(root_ / ".labgen-5-6.tmp" / "inside"), "kept");
  for (const std::string& name : stale) EXPECT_TRUE(labgen::OutputBatch::is_temporary_name(name));
  for (const std::string& name : look_alikes) {
    EXPECT_FALSE(labgen::OutputBatch::is_temporary_name(name)) << name;
  }
}

// Old files replaced, the files they kept as they were while the batch could still put them
// back gone with the batch, and nothing else touched.
TEST_F(Folder, ReplacesOldFilesAndKeepsNoCopy) {
  std::ofstream(root_ / "a.txt") << "old a";
  std::ofstream(root_ / "key.csv") << "old key";
  std::ofstream(root_ / "other.txt") << "not ours";
  {
    labgen::OutputBatch batch;
    const int folder = batch.add_folder(root_.string());
    auto& key = batch.create(folder, "key.csv");
    batch.add(folder, "a.txt", "new a");
    batch.add(folder, "b.txt", "new b");
    key.append("new key");
    batch.commit();
  }
  EXPECT_EQ(names(root_), (std::set<std::string>{"a.txt", "b.txt", "key.csv", "other.txt"}));
  EXPECT_EQ(read(root_ / "a.txt"), "new a");
  EXPECT_EQ(read(root_ / "key.csv"), "new key");
  EXPECT_EQ(read(root_ / "other.txt"), "not ours");
  EXPECT_EQ(fs::hard_link_count(root_ / "a.txt"), 1u);
}

// The key, created first and finished last, is renamed after every file it describes; a file
// that cannot be replaced stops the batch before any file is put in place, so that the old key
// never stands beside new files, nor a new key beside old ones.
TEST_F(Folder, KeyIsRenamedLast) {
  std::ofstream(root_ / "key.csv") << "old key";
  fs::create_directory(root_ / "b.txt");
  std::ofstream(root_ / "b.txt" / "inside") << "in the way";
  {
    labgen::OutputBatch batch;
    const int folder = batch.add_folder(root_.string());
    auto& key = batch.create(folder, "key.csv");
    key.append("new key");
    batch.add(folder, "a.txt", "a");
    batch.add(folder, "b.txt", "b");
    batch.add(folder, "c.txt", "c");
    EXPECT_THROW(batch.commit(), labgen::OutputError);
  }
  // Refused before the first rename: nothing of the batch is in place, the old key stays.
  EXPECT_EQ(names(root_), (std::set<std::string>{"b.txt", "key.csv"}));
  EXPECT_EQ(read(root_ / "b.txt" / "inside"), "in the way");
  EXPECT_EQ(read(root_ / "key.csv"), "old key");
}

// No program's file is longer than the bound that verify reads to: the widest text of every
// element (the most negative integer, the longest real) fills each table.
TEST(DataFile, BoundHoldsTheWidestTables) {
  lab::settle_floating_point();
  lab::Lab5Table lab5;
  lab::Lab67Table lab67;
  lab::Lab1Table lab1;
  const lab::Extended lowest = lab::extended_from_bits({~std::uint64_t{0}, 0xFFFE});
  for (int row = 1; row <= 50; ++row) {
    for (int col = 1; col <= 6; ++col) lab5.at(row, col) = INT32_MIN;
  }
  for (int row = 1; row <= 30; ++row) {
    for (int col = 1; col <= 3; ++col) {
      lab67.at(row, col) = INT32_MIN;
      lab1.at(row, col) = lowest;
    }
  }
  EXPECT_EQ(labgen::table_text(lab5).size(), labgen::kLongestDataFile);
  EXPECT_EQ(labgen::table_text(lab67).size(), 30u * (3 * 11 + 2 + 2));
  EXPECT_EQ(labgen::table_text(lab1).size(), 30u * (3 * 26 + 2 + 2))
      << "-1.18973149535723177E+4932: 26 characters";
}

// A file of the bound's length is read whole, one byte more is too long; what cannot be opened
// says why.
TEST_F(Folder, BoundedReadStopsPastTheBound) {
  using Outcome = labgen::BoundedRead::Outcome;
  const std::string longest(labgen::kLongestDataFile, '7');
  std::ofstream(root_ / "longest.txt", std::ios::binary) << longest;
  std::ofstream(root_ / "longer.txt", std::ios::binary) << longest << "7";
  const labgen::BoundedRead whole = labgen::read_data_file((root_ / "longest.txt").string());
  EXPECT_EQ(whole.outcome, Outcome::kWhole);
  EXPECT_EQ(whole.bytes, longest);
  const labgen::BoundedRead longer = labgen::read_data_file((root_ / "longer.txt").string());
  EXPECT_EQ(longer.outcome, Outcome::kTooLong);
  EXPECT_EQ(longer.bytes, "");
  const labgen::BoundedRead missing = labgen::read_data_file((root_ / "none.txt").string());
  EXPECT_EQ(missing.outcome, Outcome::kFailed);
  EXPECT_EQ(missing.error, "No such file or directory");
  // A file that gives no size of its own (st_size 0) is read to its end, and a device is judged
  // by what it gives: endless bytes are too long even within a small bound.
  const labgen::BoundedRead proc = labgen::read_bounded_file("/proc/self/status", 1 << 20);
  EXPECT_EQ(proc.outcome, Outcome::kWhole);
  EXPECT_TRUE(proc.bytes.starts_with("Name:")) << proc.bytes.substr(0, 40);
  const labgen::BoundedRead zeros = labgen::read_bounded_file("/dev/zero", 100);
  EXPECT_EQ(zeros.outcome, Outcome::kTooLong);
  EXPECT_EQ(zeros.bytes, "");
}

// The whole program in-process: what a batch leaves on disk and what it says.
TEST_F(Folder, ProgramBatches) {
  const std::string dir = root_.string();
  EXPECT_EQ(run({"lab5", "--year", "2026", "-o", dir, "--key", dir + "/k.json", "--key-with-files",
                 "1-3,7"}),
            0)
      << err_.str();
  EXPECT_EQ(names(root_), (std::set<std::string>{"Lab_5_01.txt", "Lab_5_02.txt", "Lab_5_03.txt",
                                                 "Lab_5_07.txt", "k.json"}));
  EXPECT_EQ(err_.str(), "");
  const std::string key = read(root_ / "k.json");
  EXPECT_NE(key.find("\"program\": \"lab5gen\""), std::string::npos);
  EXPECT_NE(key.find("{\"variant\": 7, \"year\": 2026, \"file\": \"Lab_5_07.txt\""),
            std::string::npos);
  fs::remove_all(root_);
  fs::create_directories(root_);

  // Two variants with one file name: nothing is written, both are named.
  EXPECT_EQ(run({"lab67", "--year", "2026", "-o", dir, "--key", dir + "/../k.csv",
                 "1,10,100-101,12,120"}),
            2);
  EXPECT_NE(
      err_.str().find("labgen: variants 10, 100 and 101 would all be written to Lab_6-710.txt"),
      std::string::npos)
      << err_.str();
  EXPECT_NE(err_.str().find("(and 1 more file name is shared)"), std::string::npos)
      << "12 and 120 share Lab_6-712.txt: " << err_.str();
  EXPECT_TRUE(names(root_).empty());

  // Full names do not collide.
  EXPECT_EQ(run({"lab67", "--year", "2026", "-o", dir, "--full-names", "1,10,100"}), 0)
      << err_.str();
  EXPECT_EQ(names(root_),
            (std::set<std::string>{"Lab_6-71.txt", "Lab_6-710.txt", "Lab_6-7100.txt"}));
}

TEST_F(Folder, ProgramUsageAndHelp) {
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(out_.str().rfind("Usage: labgen lab1|lab5|lab67", 0), 0u);
  EXPECT_EQ(run({"lab1", "--key", "a.xlsx", "1"}), 2);
  EXPECT_EQ(err_.str(),
            "labgen: cannot tell the key's format from 'a.xlsx': name it *.csv or *.json\n"
            "Try 'labgen --help' for more information.\n");
  EXPECT_EQ(run({"lab1", "--key", "sub/", "1"}), 2);
  // Missing folders are made, as mkdir -p makes them; a file on the way stops the batch.
  EXPECT_EQ(run({"lab1", "-o", (root_ / "none/sub").string(), "1"}), 0) << err_.str();
  EXPECT_TRUE(fs::is_regular_file(root_ / "none/sub/Lab_1_01.txt"));
  std::ofstream(root_ / "afile") << "x";
  EXPECT_EQ(run({"lab1", "-o", (root_ / "afile/sub").string(), "1"}), 1);
  EXPECT_NE(err_.str().find("labgen: cannot make the folder '" + (root_ / "afile/sub").string() +
                            "': '" + (root_ / "afile").string() + "' is a file"),
            std::string::npos)
      << err_.str();
}

// verify finds the writer among the variants searched, and nothing for a file that no variant
// writes; a file of no program's shape is not searched at all.
TEST(Verify, FindsTheWriters) {
  lab::settle_floating_point();
  const auto text_of = [](labgen::Lab lab, std::uint16_t year, std::uint16_t variant) {
    std::string text;
    labgen::generate_class(lab, year, {variant}, [&](const auto& o) { text = o.text; });
    return text;
  };
  using labgen::Lab;
  using labgen::WriterMatch;
  EXPECT_EQ(labgen::find_writers(text_of(labgen::lab_of(lab::kLab1), 2026, 17), 2026, 40),
            (std::vector<WriterMatch>{{labgen::lab_of(lab::kLab1), 17}}));
  EXPECT_EQ(labgen::find_writers(text_of(labgen::lab_of(lab::kLab5), 2026, 0), 1999, 40),
            (std::vector<WriterMatch>{{labgen::lab_of(lab::kLab5), 0}}));
  EXPECT_EQ(labgen::find_writers(text_of(labgen::lab_of(lab::kLab67), 1990, 33), 1990, 40),
            (std::vector<WriterMatch>{{labgen::lab_of(lab::kLab67), 33}}));
  std::string changed = text_of(labgen::lab_of(lab::kLab67), 2026, 3);
  changed[0] = changed[0] == '9' ? '8' : '9';
  EXPECT_TRUE(labgen::find_writers(changed, 2026, 40).empty());
  EXPECT_TRUE(labgen::find_writers("1\t2\r\n", 2026).empty());
  EXPECT_TRUE(labgen::find_writers("", 2026).empty());
}

}  // namespace

// Across years, each call is made once by the state it starts from; what it finds must be
// what a search of every year on its own finds. lab5's variant 300 of 2000 is also a file of
// other years, as the streams fall in step; lab67's variant 7 of 2025 is variant 6 of 2026.
TEST(Verify, YearsInStepFindWhatEachYearFinds) {
  lab::settle_floating_point();
  const auto text_of = [](labgen::Lab lab, std::uint16_t year, std::uint16_t variant) {
    std::string text;
    labgen::generate_class(lab, year, {variant}, [&](const auto& o) { text = o.text; });
    return text;
  };
  const struct {
    labgen::Lab lab;
    std::uint16_t year, variant, first, last;
    std::size_t at_least;
  } kCases[] = {
      {labgen::lab_of(lab::kLab5), 2000, 300, 1999, 2002, 2},
      {labgen::lab_of(lab::kLab1), 2026, 200, 2024, 2026, 2},
      {labgen::lab_of(lab::kLab67), 2025, 7, 2023, 2026, 4},
      {labgen::lab_of(lab::kLab67), 2026, 399, 2023, 2026,
       2},  // 2023 + 402 and 2024 + 401: past 400
  };
  constexpr std::uint16_t kHighest = 400;
  for (const auto& c : kCases) {
    SCOPED_TRACE(lab_info(c.lab).program);
    const std::string text = text_of(c.lab, c.year, c.variant);
    std::vector<labgen::YearMatch> each_year;
    for (std::uint16_t year = c.first; year <= c.last; ++year) {
      for (const labgen::WriterMatch& m : labgen::find_writers(text, year, kHighest)) {
        if (m.variant > 0 || year == c.first) each_year.push_back({m.lab, m.variant, year});
      }
    }
    std::sort(each_year.begin(), each_year.end(), [](const auto& a, const auto& b) {
      return std::tie(a.lab, a.variant, a.year) < std::tie(b.lab, b.variant, b.year);
    });
    std::vector<double> seen;
    const auto together = labgen::find_writers_in_years(
        text, c.first, c.last, [&](double done, const std::string&) { seen.push_back(done); },
        kHighest);
    EXPECT_EQ(together, each_year);
    EXPECT_GE(together.size(), c.at_least);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "progress only goes forward";
    EXPECT_EQ(seen.back(), 1.0);
  }
}
