// The Windows side of labgen's folder facility, run under wine: the roots of Windows paths, and
// folders and files of Cyrillic names and of paths longer than 260 characters through the wide
// functions.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/windows/windows_support.h"
#include "labgen/platform/folders.h"

namespace lab {
namespace {

TEST(PathRootLength, RootsNameNoFolderToMake) {
  struct Case {
    const char* path;
    std::size_t root;
  };
  for (const Case c :
       {Case{"Группа 1\\a", 0}, Case{"C:", 2}, Case{"C:a", 2}, Case{"C:\\a", 3}, Case{"c:/a", 3},
        Case{"\\a", 1}, Case{"//a", 3}, Case{"\\\\server\\share\\a", 15},
        Case{"\\\\server\\share", 14}, Case{"\\\\?\\C:\\a", 7},
        Case{"\\\\?\\UNC\\server\\share\\a", 21}, Case{"\\\\?\\Volume{1}\\a", 14}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_root_length(c.path), c.root);
  }
}

// Folders and files of Cyrillic names, and a path longer than 260 characters, through the
// wide functions: made, told apart, found and removed.
TEST(Folders, CyrillicAndLongPaths) {
  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  const std::string base = utf8_of(temp) + "Учитель " + std::to_string(GetCurrentProcessId());
  std::string deep = base;
  std::vector<std::string> made = {base};
  while (deep.size() < 300) {
    deep += "\\Папка с длинным именем";
    made.push_back(deep);
  }
  EXPECT_EQ(path_kind(base), PathKind::kMissing);
  for (const std::string& folder : made) ASSERT_EQ(make_folder(folder), "") << folder;
  EXPECT_NE(make_folder(base), "");  // it exists
  EXPECT_EQ(path_kind(deep), PathKind::kFolder);
  const std::string file = deep + "\\Ёлкин Пётр.txt";
  const CreatedFile created = create_file_for_writing(file);
  ASSERT_EQ(created.failure, 0);
  EXPECT_EQ(write_file(created.handle, "1\r\n", 3), 0);
  EXPECT_EQ(close_file(created.handle), 0);
  EXPECT_EQ(path_kind(file), PathKind::kOther);
  std::string bytes, error;
  EXPECT_EQ(read_file_within(file, 10, bytes, error), ReadEnd::kRead) << error;
  EXPECT_EQ(bytes, "1\r\n");
  BatchFolder folder;
  ASSERT_EQ(open_batch_folder(deep, folder), "");
  EXPECT_EQ(regular_files_in(folder, [](std::string_view) { return true; }),
            std::vector<std::string>{"Ёлкин Пётр.txt"});
  EXPECT_EQ(rename_replacing(folder, "Ёлкин Пётр.txt", "Иванов.txt"), "");
  EXPECT_FALSE(entry_is_folder(folder, "Иванов.txt"));
  remove_entry(folder, "Иванов.txt");
  close_batch_folder(folder);
  EXPECT_EQ(path_kind(deep + "\\Иванов.txt"), PathKind::kMissing);
  for (auto it = made.rbegin(); it != made.rend(); ++it) remove_empty_folder(*it);
  EXPECT_EQ(path_kind(base), PathKind::kMissing);
}

}  // namespace
}  // namespace lab
