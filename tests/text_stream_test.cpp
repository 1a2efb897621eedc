/*
 * Checks TextStream's buffering, text forms and failures on real files, and the numbers and report
 * text of failures. An I/O failure does not throw where it happens: it stays pending, outside the
 * stream object, until check_io throws it as a RunFailure. Each test that provokes one must
 * therefore collect it before it ends.
 */
#include "common/text_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/failure.h"

namespace lab {
namespace {

class TextStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/text_stream_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // A pending failure would otherwise carry over into the next test, where writes would do
    // nothing. The assertion returns at once, so the folder is then kept.
    ASSERT_EQ(pending_io_error(), 0) << "a test left a failure pending";
    std::system(("rm -rf " + folder_).c_str());
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Returns the number of the pending failure, or 0 if there is none, and leaves nothing pending.
  static int take_failure() {
    try {
      check_io();
    } catch (const RunFailure& failure) {
      return failure.number;
    }
    return 0;
  }
  std::string folder_;
};

TEST_F(TextStreamTest, DiskFileGetsWholeBlocksUntilClose) {
  TextStream file;
  file.create_for_writing(path("out.txt"));
  ASSERT_TRUE(file.is_open());
  EXPECT_FALSE(file.is_device());
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    file.write_int32(1000 + i);
    file.write_char('\t');
    file.write_int32(-i);
    file.write_line_end();
    file.end_write_statement();  // nothing for a disk file
    expected += std::to_string(1000 + i) + "\t" + std::to_string(-i) + "\r\n";
  }
  // The 30 lines come to 8 + 9 * 9 + 20 * 10 = 289 bytes, so two blocks of 128, 256 bytes, are on
  // disk, and the other 33 wait for close_stream.
  EXPECT_EQ(contents(path("out.txt")), expected.substr(0, expected.size() / 128 * 128));
  file.close_stream();
  EXPECT_EQ(take_failure(), 0);
  EXPECT_EQ(contents(path("out.txt")), expected);
}

TEST_F(TextStreamTest, IntegerText) {
  TextStream file;
  file.create_for_writing(path("ints.txt"));
  // The least value is written as a difference because 2147483648 does not fit an int: its
  // negation would be a wider type, and the list would have no single element type.
  for (const std::int32_t v : {0, -1, 2147483647, -2147483647 - 1}) {
    file.write_int32(v);
    file.write_char(' ');
  }
  file.close_stream();
  EXPECT_EQ(contents(path("ints.txt")), "0 -1 2147483647 -2147483648 ");
}

TEST_F(TextStreamTest, CreationReplacesAnOldFile) {
  // The temporary ofstream closes at the end of this statement, so the old text is on disk before
  // the file is created again. Being longer than "new", it would leave a tail if the file were not
  // truncated.
  std::ofstream(path("old.txt")) << "old content that is longer";
  TextStream file;
  file.create_for_writing(path("old.txt"));
  file.write_string("new");
  file.close_stream();
  EXPECT_EQ(contents(path("old.txt")), "new");
}

TEST_F(TextStreamTest, CreationFailuresCarryTheirNumbers) {
  ASSERT_EQ(mkdir(path("a folder").c_str(), 0755), 0);
  struct Case {
    std::string name;
    int number;
  };
  for (const Case& c : {Case{path("a folder"), kErrorAccessDenied},
                        Case{path("missing/out.txt"), kErrorPathNotFound}}) {
    SCOPED_TRACE(c.name);
    TextStream file;
    file.create_for_writing(c.name);
    EXPECT_FALSE(file.is_open());
    file.write_string("ignored");  // does nothing while the failure is pending
    EXPECT_EQ(take_failure(), c.number);
  }
}

TEST_F(TextStreamTest, FullDeviceFailsAtTheEndOfTheStatement) {
  TextStream file;
  // Linux fails every write to /dev/full with ENOSPC. The text waits in the buffer, so nothing is
  // pending until end_write_statement sends it to the device.
  file.create_for_writing("/dev/full");
  ASSERT_TRUE(file.is_device());
  file.write_string("12\t34");
  EXPECT_EQ(pending_io_error(), 0);
  file.end_write_statement();
  EXPECT_EQ(take_failure(), kErrorDiskFull);
}

TEST_F(TextStreamTest, NameIsCutTo79Characters) {
  const std::string long_name(100, 'n');
  TextStream file;
  // A relative name lets all 79 characters count for the file itself; with the folder in front,
  // the cut would take more off the name.
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  file.create_for_writing(long_name);
  file.close_stream();
  EXPECT_EQ(file.name(), long_name.substr(0, 79));
  struct stat info {};
  EXPECT_EQ(stat(long_name.substr(0, 79).c_str(), &info), 0);
  // The working directory belongs to the whole process, so it must leave the folder before
  // TearDown removes it.
  ASSERT_EQ(chdir("/tmp"), 0);
}

TEST(FailureOfErrno, HostErrorsMapToReportNumbers) {
  struct Case {
    int error;
    std::uint16_t number;
  };
  for (const Case c : {Case{EACCES, 5}, Case{EPERM, 5}, Case{EROFS, 5}, Case{EISDIR, 5},
                       Case{EMFILE, 4}, Case{ENFILE, 4}, Case{ENOENT, 3}, Case{ENOTDIR, 3},
                       Case{ENOSPC, 101}, Case{EFBIG, 101}, Case{EIO, 162}}) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(failure_of_errno(c.error), c.number);
  }
}

TEST(FailureReport, Form) {
  // The error number is three decimal digits, while unit and line are four hex digits each: unit
  // 12 prints as 000C.
  EXPECT_EQ(failure_report({5, {1, 0x6E}}), "Runtime error 005 at 0001:006E.\r\n");
  EXPECT_EQ(failure_report({201, {12, 0xABC}}), "Runtime error 201 at 000C:0ABC.\r\n");
}

TEST(FailureReport, PlaceNamesTheUnitAndLine) {
  // current() takes the line of this statement, and the check below counts back two lines to it,
  // so no line may be added or removed between them.
  const Place place = place_of(std::source_location::current());
  EXPECT_EQ(place.unit, 0);  // test files are not numbered units
  EXPECT_EQ(place.line, __LINE__ - 2);
}

}  // namespace
}  // namespace lab
