/*
 * Runs the title listing and the entry listing on the shipped sample cabinets and compares names,
 * count and one file size. Changing those samples means changing the expected values here.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dtesk/univ_file_handler.h"
#include "platform/platform.h"

namespace {

using ::testing::ElementsAre;

// The cabinet directory shipped in examples/univ, seen through the default drive map.
CString SampleDirectory() {
  // The path starts from this source file, so the source tree must be present when the test runs.
  const auto root = std::filesystem::path(__FILE__).parent_path() / "../../../examples/univ";
  const auto windows =
      dtesk::platform::PosixToWindowsPath(std::filesystem::weakly_canonical(root).string());
  return CString(windows.value_or("").c_str());
}

TEST(UnivSampleDirectory, ListsTheCabinets) {
  VEZTeskUNIVFileHandler handler;
  CString directory = SampleDirectory();
  // The title listing gets its path with a trailing separator, the entry listing below without
  // one.
  CString withSeparator = directory + "\\";
  CStringArray list;
  ASSERT_TRUE(handler.GetFileList(&list, 121, &withSeparator)) << directory.GetString();
  std::vector<std::string> titles;
  for (int i = 0; i < list.GetSize(); ++i) titles.emplace_back(list[i].GetString());
  EXPECT_THAT(titles, ElementsAre("DISK1", "DISK2", "SPARES"));

  void* block = nullptr;
  LONG count = 0;
  ASSERT_TRUE(handler.GetAllFileList(&block, &count, &directory, 121));
  ASSERT_EQ(count, 4);  // the three cabinets and "readme"
  auto* entries = static_cast<S_UnivFileEntry*>(block);
  EXPECT_STREQ(entries[0].szFileName, "DISK1.CAB");
  EXPECT_EQ(entries[0].dwFileSize, 36u);
  // The block belongs to the caller.
  delete[] entries;
}

}  // namespace
