/*
 * Checks the shape of the handler's kind table and the listing, opening and deleting that go
 * through it, on files in a temporary tree. A kind number is a row index of that table. The
 * listing fixture keeps the return value of its latest call in a member, so a test has to read it
 * before it lists again.
 */
#include "dtesk/zaqr_file_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dtesk/tables.h"
#include "platform/platform.h"
#include "support/temp_tree.h"

namespace {

std::vector<std::string> Listed(const CStringArray& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetSize(); ++i) names.emplace_back(list[i].GetString());
  return names;
}

TEST(ZaqrFileHandler, KindTableShape) {
  EXPECT_EQ(dtesk::engine::KindTableSize(VEZTeskZAQRFileHandler::m_lpbExpName), 93u);
  int valid = 0;
  for (const S_RawFileInf& row : VEZTeskZAQRFileHandler::m_lpbExpName) {
    valid += row.bValid ? 1 : 0;
    EXPECT_EQ(row.wConverter, 0);
    EXPECT_EQ(row.wNextKind, 0);
  }
  EXPECT_EQ(valid, 42);
  // An invalid row can still carry an extension, so only bValid tells whether a row is in use.
  EXPECT_FALSE(VEZTeskZAQRFileHandler::m_lpbExpName[85].bValid);
  EXPECT_STREQ(VEZTeskZAQRFileHandler::m_lpbExpName[85].lpszExt, ".tuv");
}

class ZaqrListing : public ::testing::Test {
 protected:
  std::vector<std::string> List(SHORT kind) {
    CStringArray list;
    // An entry already in the list has to vanish, even when the call fails: the failure tests
    // expect an empty list.
    list.Add("stale");
    CString projectPath = (tree.Win("PRJ") + "\\").c_str();
    result = handler.GetFileList(&list, kind, &projectPath);
    return Listed(list);
  }

  dtesk::test::TempTree tree;
  VEZTeskZAQRFileHandler handler;
  BOOL result = -1;
};

TEST_F(ZaqrListing, ListsOneRowInUpperCase) {
  tree.WriteFile("PRJ/a.cuv");
  tree.WriteFile("PRJ/Main.cuv");
  // Shares its stem with Main.cuv. Names are listed without extension and duplicates stay, so row
  // 2 gives MAIN twice.
  tree.WriteFile("PRJ/Main.bic");
  tree.WriteFile("PRJ/lib/Util.cuv");
  tree.WriteFile("PRJ/param.syf");

  EXPECT_EQ(List(5), (std::vector<std::string>{"A", "MAIN"}));
  EXPECT_TRUE(result);
  EXPECT_EQ(List(16), std::vector<std::string>{"UTIL"});
  EXPECT_EQ(List(1), std::vector<std::string>{"PARAM"});
  EXPECT_EQ(List(3), std::vector<std::string>{});  // no autoexec.nej
  // Finding no match is a success; a missing directory is not.
  EXPECT_TRUE(result);
  // Row 2 is not valid: its pattern is "*", every entry of the project path, the directory
  // "lib" included (the directory's own "." and ".." are no entries of any kind).
  EXPECT_EQ(List(2), (std::vector<std::string>{"A", "LIB", "MAIN", "MAIN", "PARAM"}));
}

TEST_F(ZaqrListing, MissingDirectoryIsAFailure) {
  EXPECT_EQ(List(5), std::vector<std::string>{});
  EXPECT_FALSE(result);
  SHORT kind = 0;
  ASSERT_TRUE(handler.GetCorrFileErrorInfo(nullptr, nullptr, nullptr, &kind, nullptr, nullptr));
  EXPECT_EQ(kind, 5);
}

TEST_F(ZaqrListing, KindOutsideTheTableIsRefused) {
  // The table has 93 rows, so 93 is the first index past its end.
  EXPECT_EQ(List(93), std::vector<std::string>{});
  EXPECT_FALSE(result);
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 2u);
}

TEST(ZaqrFileHandler, OpensAndDeletesThroughItsTable) {
  dtesk::test::TempTree tree;
  tree.WriteFile("PRJ/lib/Util.bic", "body");
  VEZTeskZAQRFileHandler handler;
  CString projectPath = (tree.Win("PRJ") + "\\").c_str();
  // The name differs in case from Util.bic on disk; kind 17 supplies the lib directory and the
  // extension.
  CString name = "UTIL";
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(handler.Open(&file, &length, 0, &name, 17, &projectPath));
  EXPECT_EQ(length, 4);
  EXPECT_TRUE(handler.Close(file));
  EXPECT_EQ(handler.OpenFileCount(), 0);

  EXPECT_TRUE(handler.Delete(&name, 17, &projectPath));
  EXPECT_FALSE(tree.Exists("PRJ/lib/Util.bic"));
}

TEST(ZaqrFileHandler, FactoryMakesAHandler) {
  VEZTeskZAQRFileHandler* made = nullptr;
  ASSERT_EQ(GetDTeskZAQRFileHandlerObject(&made), 1);
  // The caller owns the new object. It is deleted through the abstract base, which therefore needs
  // a virtual destructor.
  std::unique_ptr<VEZTeskRawFileHandler_Abstruct> owner(made);
  ASSERT_NE(made, nullptr);
}

}  // namespace
