// The Windows side of the platform layer, run under wine: what no end-to-end case can make
// wine produce (a path not found, too many open files, the device errors), the text
// conversions of a console, UTF-8 to UTF-16 and back, and the forms of long paths.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/platform/windows/windows_support.h"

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

// A run under the test has no console (its streams are pipes): the prompt comes in UTF-8,
// and text meant for a console's characters is left to the caller to write as bytes.
TEST(ConsoleText, WithoutAConsoleThePromptIsUtf8) {
  ASSERT_EQ(GetConsoleOutputCP(), 0u);
  EXPECT_EQ(console_text("\x82\xA2\xA5\xA4\xA8\xE2\xA5 -> "), "Введите -> ");
  EXPECT_FALSE(is_console(1));
  EXPECT_FALSE(write_console_text(2, "Номер\n"));
}

TEST(Utf16, TextRoundTripsThroughTheWideForm) {
  const std::string text = "Ёлкин Пётр, Müller, 数, \xF0\x9F\x98\x80";
  EXPECT_EQ(wide_of(text), L"Ёлкин Пётр, Müller, 数, \U0001F600");
  EXPECT_EQ(utf8_of(wide_of(text)), text);
  EXPECT_EQ(utf8_of(L"a\xD800"
                    L"b"),
            "a\xEF\xBF\xBD"
            "b");  // a lone surrogate
  EXPECT_EQ(wide_of(""), L"");
}

TEST(SystemPath, ShortPathsStayLongOnesTakeTheFullForm) {
  EXPECT_EQ(system_path("Группа 1/Иванов Иван"), L"Группа 1/Иванов Иван");
  EXPECT_EQ(system_path("C:\\Users\\Учитель"), L"C:\\Users\\Учитель");
  const std::string deep = "C:\\" + std::string(300, 'a') + "/b/../c";
  EXPECT_EQ(system_path(deep), L"\\\\?\\C:\\" + std::wstring(300, L'a') + L"\\c");
  const std::string share = "\\\\server\\share\\" + std::string(300, 'd');
  EXPECT_EQ(system_path(share), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'd'));
  const std::string given = "\\\\?\\C:\\" + std::string(300, 'e');
  EXPECT_EQ(system_path(given), wide_of(given));
  // A relative path whose full form is long, from a current folder of its own.
  wchar_t current[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, current), 0u);
  const std::wstring relative = system_path(std::string(250, 'f'));
  EXPECT_EQ(relative.rfind(L"\\\\?\\" + std::wstring(current), 0), 0u);
  EXPECT_EQ(relative.substr(relative.size() - 250), std::wstring(250, L'f'));
}

TEST(CreateFileForWriting, RefusalsComeBackAsReportNumbers) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  const std::string base =
      std::string(folder) + "lab-platform-test-" + std::to_string(GetCurrentProcessId());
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
