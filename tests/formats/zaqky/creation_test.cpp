#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dtesk/zaqky_file_handler.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

ZaqkymPrjInf Level(WORD level) { return ZaqkymPrjInf{level, "Title", "CPU", 0x0031}; }

class ZaqkyCreationTest : public ::testing::Test {
 protected:
  void SetUp() override { tree_.MakeDir("WORK"); }

  TempTree tree_;
  VEZTeskZAQKYMFileHandler handler_;
};

// A project (level 1) or a plain directory (any other level) is created below the parent with
// nothing in it, and path comes back as the new directory; a sub-project (level 2) creates
// nothing and leaves path alone.
TEST_F(ZaqkyCreationTest, CreatesTheDirectoryAloneByLevel) {
  struct Case {
    WORD level;
    const char* name;
    bool created;
  };
  const Case cases[] = {{1, "ABC", true}, {3, "PLAIN", true}, {2, "SUB", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    CString path(tree_.Win("WORK").c_str());
    CString name(c.name);
    ZaqkymPrjInf info = Level(c.level);
    ASSERT_TRUE(handler_.CreateProjectDir(&path, &name, 2, &info));
    const std::string created = std::string("WORK/") + c.name;
    EXPECT_EQ(tree_.Exists(created), c.created);
    if (c.created) {
      EXPECT_EQ(path, tree_.Win(created).c_str());
      EXPECT_THAT(tree_.List(created), IsEmpty());
    } else {
      EXPECT_EQ(path, tree_.Win("WORK").c_str());
    }
  }
}

// The name is checked before the parent is classified, and the parent before anything is made.
TEST_F(ZaqkyCreationTest, ChecksTheNameThenTheParent) {
  const std::string longParent = tree_.Win("") + std::string(148, 'P');  // 151 characters
  struct Case {
    std::string parent;
    const char* name;
    ULONG error;
  };
  const Case cases[] = {
      {tree_.Win("WORK"), "ABCDE.FGH", 515},  // nine characters with a dot
      {longParent, "ABCDE.FGH", 515},
      {longParent, "ABC", 518},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " below " + c.parent);
    CString path(c.parent.c_str());
    CString name(c.name);
    ZaqkymPrjInf info = Level(1);
    handler_.ResetError();
    EXPECT_FALSE(handler_.CreateProjectDir(&path, &name, 2, &info));
    EXPECT_EQ(handler_.GetLastDTeskErrorCode(), c.error);
  }
  EXPECT_THAT(tree_.List(""), ElementsAre("WORK"));
  EXPECT_THAT(tree_.List("WORK"), IsEmpty());
}

// Without a project description (the engine creating the levels of a copy) exactly path\name is
// created, with neither name check nor classification.
TEST_F(ZaqkyCreationTest, CreatesExactlyPathAndNameWithoutADescription) {
  const std::string parent = std::string(140, 'P') + "/" + std::string(9, 'Q');  // 153 in all
  CString path(tree_.Win(parent).c_str());
  CString name("LEVEL");
  ASSERT_TRUE(handler_.CreateProjectDir(&path, &name, 3, nullptr));
  EXPECT_EQ(path, tree_.Win(parent + "/LEVEL").c_str());
  EXPECT_TRUE(tree_.Exists(parent + "/LEVEL"));

  CString level(tree_.Win("WORK/LIB").c_str());
  CString empty;
  ASSERT_TRUE(handler_.CreateProjectDir(&level, &empty, 3, nullptr));
  EXPECT_THAT(tree_.List("WORK"), ElementsAre("LIB"));
}

// A directory that cannot be made is the engine's error 1039.
TEST_F(ZaqkyCreationTest, ReportsADirectoryThatCannotBeMade) {
  tree_.WriteFile("WORK/FILE");
  CString path(tree_.Win("WORK/FILE").c_str());
  CString name("ABC");
  ZaqkymPrjInf info = Level(1);
  EXPECT_FALSE(handler_.CreateProjectDir(&path, &name, 2, &info));
  EXPECT_EQ(handler_.GetLastDTeskErrorCode(), 1039u);
}

}  // namespace
