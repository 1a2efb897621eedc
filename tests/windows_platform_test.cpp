// The Windows side of the platform layer, run under wine: what no end-to-end case can make
// wine produce (a path not found, too many open files, the device errors), and the text
// conversions of a console.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/platform/console.h"
#include "common/platform/files.h"

namespace lab {
namespace {

TEST(FailureOfSystemError, WindowsErrorsMapToReportNumbers) {
  struct Case {
    unsigned long error;
    std::uint16_t number;
  };
  for (const Case c : {Case{ERROR_FILE_NOT_FOUND, 3}, Case{ERROR_PATH_NOT_FOUND, 3},
                       Case{ERROR_INVALID_NAME, 3}, Case{ERROR_FILENAME_EXCED_RANGE, 3},
                       Case{ERROR_TOO_MANY_OPEN_FILES, 4}, Case{ERROR_ACCESS_DENIED, 5},
                       Case{ERROR_SHARING_VIOLATION, 5}, Case{ERROR_LOCK_VIOLATION, 5},
                       Case{ERROR_DISK_FULL, 101}, Case{ERROR_HANDLE_DISK_FULL, 101},
                       Case{ERROR_WRITE_PROTECT, 150}, Case{ERROR_NOT_READY, 152},
                       Case{ERROR_GEN_FAILURE, 162}, Case{ERROR_INVALID_PARAMETER, 5}}) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(failure_of_system_error(c.error), c.number);
  }
}

// A run under the test has no console (its streams are pipes): the prompt comes in UTF-8.
TEST(ConsoleText, WithoutAConsoleThePromptIsUtf8) {
  ASSERT_EQ(GetConsoleOutputCP(), 0u);
  EXPECT_EQ(console_text("\x82\xA2\xA5\xA4\xA8\xE2\xA5 -> "), "Введите -> ");
}

TEST(CreateFileForWriting, RefusalsComeBackAsReportNumbers) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  const std::string base = std::string(folder) + "lab-platform-test-" +
                           std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
  EXPECT_EQ(create_file_for_writing(base + "\\missing\\Lab_5_00.txt").failure, 3);
  EXPECT_EQ(create_file_for_writing(base).failure, 5);  // a folder under the name
  const CreatedFile created = create_file_for_writing(base + "\\Lab_5_00.txt");
  ASSERT_EQ(created.failure, 0);
  EXPECT_FALSE(created.device);
  EXPECT_EQ(write_file(created.handle, "12\t34\r\n", 7), 0);
  EXPECT_EQ(close_file(created.handle), 0);
  EXPECT_TRUE(DeleteFileA((base + "\\Lab_5_00.txt").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(base.c_str()));
}

}  // namespace
}  // namespace lab
