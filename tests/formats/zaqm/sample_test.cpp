/*
 * Reads the example project in the repository instead of a generated tree, so changing its
 * programs or the top comment of MAIN breaks this test.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dtesk/zaqm_file_handler.h"
#include "platform/platform.h"

namespace {

using ::testing::ElementsAre;

// The sample project shipped in examples/zaqm, seen through the default drive map.
CString SampleProjectPath() {
  // Three levels up from this source file's directory is the root that holds examples.
  const auto root =
      std::filesystem::path(__FILE__).parent_path() / "../../../examples/zaqm/PUMPHOUSE";
  const auto windows =
      dtesk::platform::PosixToWindowsPath(std::filesystem::weakly_canonical(root).string());
  // If no drive covers the directory, the path shrinks to a lone backslash.
  return CString((windows.value_or("") + "\\").c_str());
}

TEST(ZaqmSampleProject, ListsAndReadsThePrograms) {
  VEZTeskZAQMFileHandler handler;
  CString project = SampleProjectPath();
  CStringArray list;
  ASSERT_TRUE(handler.GetFileList(&list, 5, &project)) << project.GetString();
  std::vector<std::string> titles;
  for (int i = 0; i < list.GetSize(); ++i) titles.emplace_back(list[i].GetString());
  EXPECT_THAT(titles, ElementsAre("ALTERNATE", "MAIN"));

  CString name = "MAIN";
  char comment[64];
  // The text between the comment marks keeps its outer blanks.
  ASSERT_TRUE(handler.GetTopComment_IEC1131(comment, sizeof comment, &name, 5, &project));
  EXPECT_STREQ(comment, " Pump house main cycle ");
}

}  // namespace
