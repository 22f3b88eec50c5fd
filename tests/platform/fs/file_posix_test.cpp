// CFile on a Linux file system, which can hold names that differ only in case.

#include "dtesk/file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

TEST(CFileTest, TwoEntriesDifferingOnlyInCase) {
  TempTree tree;
  tree.WriteFile("data.txt", "lower");
  tree.WriteFile("DATA.TXT", "upper");
  tree.WriteFile("Data.txt", "mixed");
  const struct {
    const char* name;
    const char* content;
  } cases[] = {
      {"data.txt", "lower"},  // exact spellings win
      {"DATA.TXT", "upper"},
      {"Data.txt", "mixed"},
      {"dAtA.TxT", "upper"},  // no exact match: the smallest spelling on disk
  };
  for (const auto& c : cases) {
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win(c.name).c_str(), CFile::modeRead)) << c.name;
    char buffer[8] = {};
    file.Read(buffer, sizeof buffer - 1);
    EXPECT_EQ(std::string(buffer), c.content) << c.name;
  }
}

}  // namespace
