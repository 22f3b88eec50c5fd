#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dtesk/zaqky_file_handler.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;
using ::testing::ElementsAreArray;

enum class Layout { zaqkyn, zaqkym };

std::unique_ptr<VEZTeskRawFileHandler> MakeHandler(Layout layout) {
  if (layout == Layout::zaqkyn) return std::make_unique<VEZTeskZAQKYNFileHandler>();
  return std::make_unique<VEZTeskZAQKYMFileHandler>();
}

std::vector<std::string> Titles(const CStringArray& list) {
  std::vector<std::string> titles;
  for (int i = 0; i < list.GetSize(); ++i) titles.emplace_back(list[i].GetString());
  return titles;
}

class ZaqkyListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"ABC.RZT", "def.rzt", "GHI.RZM", "ABC.HUB", "param.syf", "ABC.cuv",
                             "lib/XYZ.cuv", "ABC.Tmp"}) {
      tree_.WriteFile(std::string("WORK/") + name);
    }
    tree_.MakeDir("WORK/SUB.RZT");
  }

  TempTree tree_;
};

// The three forms of the pattern: a fixed name wins over the list; otherwise the list's first
// element stands between the project path and the extension, or nothing does. The row's directory
// is used only with a fixed name, and bValid is not consulted.
TEST_F(ZaqkyListingTest, ComposesThePatternOfOneRow) {
  struct Case {
    Layout layout;
    SHORT kind;
    const char* first;        // list element on entry, null for an empty list
    const char* projectPath;  // below the tree
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      // One project's program file, by its base path.
      {Layout::zaqkyn, 5, nullptr, "WORK/ABC", {"ABC"}},
      {Layout::zaqkyn, 5, nullptr, "WORK/NONE", {}},
      {Layout::zaqkym, 5, nullptr, "WORK/ABC", {}},
      // Every project of a directory, upper-cased, directories included.
      {Layout::zaqkyn, 5, "*", "WORK/", {"ABC", "DEF", "SUB"}},
      {Layout::zaqkym, 5, "*", "WORK/", {"GHI"}},
      {Layout::zaqkyn, 64, "A*", "WORK/", {"ABC"}},
      // Kind 1 is not valid in ZAQKYN, and its fixed name is searched all the same.
      {Layout::zaqkyn, 1, "*", "WORK/", {"PARAM"}},
      // Kind 16 names "lib\" but no fixed name: the directory is not part of the pattern.
      {Layout::zaqkyn, 16, nullptr, "WORK/ABC", {"ABC"}},
      {Layout::zaqkym, 16, "*", "WORK/", {"ABC"}},
      // The work files of a ZAQKYM project.
      {Layout::zaqkym, 93, "*", "WORK/", {"ABC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout == Layout::zaqkyn ? "ZAQKYN" : "ZAQKYM") + " kind " +
                 std::to_string(c.kind) + " " + c.projectPath);
    auto handler = MakeHandler(c.layout);
    CStringArray list;
    if (c.first != nullptr) list.Add(c.first);
    CString projectPath(tree_.Win(c.projectPath).c_str());
    ASSERT_TRUE(handler->GetFileList(&list, c.kind, &projectPath));
    EXPECT_THAT(Titles(list), ElementsAreArray(c.titles));
    EXPECT_EQ(handler->GetErrorType(), VEZTeskErrorHandler::noError);
  }
}

// A kind beyond the table is refused with error 2 and the list is left alone.
TEST_F(ZaqkyListingTest, RefusesAKindBeyondTheTable) {
  struct Case {
    Layout layout;
    SHORT kind;
  };
  const Case cases[] = {{Layout::zaqkyn, 93}, {Layout::zaqkym, 94}, {Layout::zaqkyn, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto handler = MakeHandler(c.layout);
    CStringArray list;
    list.Add("*");
    CString projectPath(tree_.Win("WORK/").c_str());
    EXPECT_FALSE(handler->GetFileList(&list, c.kind, &projectPath));
    EXPECT_EQ(handler->GetErrorType(), VEZTeskErrorHandler::generalError);
    EXPECT_EQ(handler->GetLastDTeskErrorCode(), 2u);
    EXPECT_THAT(Titles(list), ElementsAreArray({"*"}));
  }
}

// A search that fails for another reason than "nothing found" is recorded under the kind with the
// pattern as file name, and the list comes back empty.
TEST_F(ZaqkyListingTest, RecordsAFailedSearch) {
  VEZTeskZAQKYNFileHandler handler;
  CStringArray list;
  list.Add("*");
  CString projectPath(tree_.Win("WORK/ABC.RZT/").c_str());  // a file, not a directory
  EXPECT_FALSE(handler.GetFileList(&list, 5, &projectPath));
  EXPECT_EQ(handler.LastFailure().type, VEZTeskErrorHandler::fileError);
  EXPECT_EQ(handler.LastFailure().osError, 267);
  EXPECT_EQ(handler.LastFailure().kind, 5);
  EXPECT_EQ(handler.LastFailure().fileName, tree_.Win("WORK/ABC.RZT/*.RZT").c_str());
  EXPECT_EQ(list.GetSize(), 0);
}

}  // namespace
