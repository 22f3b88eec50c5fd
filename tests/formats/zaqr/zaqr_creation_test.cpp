#include <gtest/gtest.h>

#include <string>

#include "dtesk/zaqr_file_handler.h"
#include "formats/zaqr/zaqr_tree.h"
#include "platform/platform.h"
#include "support/temp_tree.h"

namespace dtesk::zaqr::test {
namespace {

class ZaqrCreation : public ::testing::Test {
 protected:
  // CreateProjectDir(parent, name, type, info); the path as it comes back.
  BOOL Create(const std::string& parent, const char* name, LONG type, ZaqrPrjInf* info,
              CString* pathOut = nullptr) {
    CString path = parent.c_str();
    CString directory = name;
    const BOOL result = handler.CreateProjectDir(&path, &directory, type, info);
    if (pathOut != nullptr) *pathOut = path;
    return result;
  }

  dtesk::test::TempTree tree;
  VEZTeskZAQRFileHandler handler;
  ZaqrPrjInf project{1, "Line one", "", 0};
};

// A project goes into the user directory of the parent's tool tree, made where missing.
TEST_F(ZaqrCreation, ProjectLandsInTheUserDirectory) {
  struct Case {
    const char* parent;  // relative to T:\ ; made before the call
    const char* created;
  };
  const Case cases[] = {
      {"WORK", "WORK/ZAQR/USR/PLANT1"},           // outside any tree (kind 6)
      {"", "ZAQR/USR/PLANT1"},                    // drive root (kind 7)
      {"TOOL/ZAQR", "TOOL/ZAQR/USR/PLANT1"},      // tool root (kind 5)
      {"USER/ZAQR/USR", "USER/ZAQR/USR/PLANT1"},  // user directory (kind 4)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent);
    if (*c.parent != '\0') tree.MakeDir(c.parent);
    CString path;
    ASSERT_TRUE(Create(tree.Win(c.parent), "PLANT1", 2, &project, &path));
    EXPECT_STREQ(path, tree.Win(c.created).c_str());
    EXPECT_EQ(tree.ReadFile(std::string(c.created) + "/ZAQR.DAT"), ProjectFile("Line one"));
    EXPECT_EQ(Exact(handler, tree.Win(c.created)).pathKind, 3);
  }
}

TEST_F(ZaqrCreation, SubProjectGoesIntoTheProject) {
  ASSERT_TRUE(Create(tree.Win("WORK"), "PLANT1", 2, &project));
  const std::string projectPath = tree.Win("WORK/ZAQR/USR/PLANT1");

  ZaqrPrjInf known{2, "Cell A", "ignored", 0x0022};
  CString path;
  ASSERT_TRUE(Create(projectPath, "CPU1", 2, &known, &path));
  EXPECT_STREQ(path, (projectPath + "\\CPU1").c_str());
  // Host code 0x0022 is file code 0x0013 with model name "ZQ-13H", of which 5 bytes are kept.
  EXPECT_EQ(tree.ReadFile("WORK/ZAQR/USR/PLANT1/CPU1/ZAQ.DAT"),
            SubProjectFile("Cell A", 0x0013, "ZQ-13"));
  const Attributes sub = Exact(handler, projectPath + "\\CPU1");
  EXPECT_EQ(sub.pathKind, 2);
  EXPECT_EQ(sub.cpuType, 0x0022);

  ZaqrPrjInf unknown{2, "Cell B", "OTHER9", 0x0077};
  ASSERT_TRUE(Create(projectPath, "CPU2", 2, &unknown));
  const std::string file = tree.ReadFile("WORK/ZAQR/USR/PLANT1/CPU2/ZAQ.DAT");
  ASSERT_EQ(file.size(), 72u);
  EXPECT_EQ(file.substr(36, 4), std::string("\x04\x02\x77\x00", 4));
  EXPECT_EQ(file.substr(67), "OTHER");
}

TEST_F(ZaqrCreation, SubProjectNeedsAProjectParent) {
  tree.MakeDir("TOOL/ZAQR/USR");
  ZaqrPrjInf sub{2, "Cell", "", 0x0020};
  EXPECT_FALSE(Create(tree.Win("TOOL/ZAQR/USR"), "CPU1", 2, &sub));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 259u);
  EXPECT_FALSE(tree.Exists("TOOL/ZAQR/USR/CPU1"));
}

TEST_F(ZaqrCreation, OtherTypesCreateDirectoriesOnly) {
  ASSERT_TRUE(Create(tree.Win(""), "PLANT1", 3, &project));
  EXPECT_TRUE(tree.Exists("ZAQR/USR/PLANT1"));
  EXPECT_TRUE(tree.List("ZAQR/USR/PLANT1").empty());
}

// The engine copies trees level by level with a null description: such a call creates exactly
// path\name, without moving it into a tool tree and without any information file.
TEST_F(ZaqrCreation, NullDescriptionCreatesThePathAlone) {
  tree.MakeDir("WORK");
  CString path;
  ASSERT_TRUE(Create(tree.Win("WORK"), "COPY", 3, nullptr, &path));
  EXPECT_STREQ(path, tree.Win("WORK/COPY").c_str());
  EXPECT_EQ(tree.List("WORK"), std::vector<std::string>{"COPY"});
  EXPECT_TRUE(tree.List("WORK/COPY").empty());

  ASSERT_TRUE(Create(tree.Win("WORK"), "COPY2", 2, nullptr));
  EXPECT_TRUE(tree.List("WORK/COPY2").empty());
}

TEST_F(ZaqrCreation, RefusedNameCreatesNothing) {
  EXPECT_FALSE(Create(tree.Win(""), "THIRTEENCHARS", 2, &project));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 515u);
  EXPECT_FALSE(Create(tree.Win(""), "A*B", 2, &project));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 516u);
  EXPECT_TRUE(tree.List().empty());
}

TEST_F(ZaqrCreation, UnclassifiablePathFails) {
  EXPECT_FALSE(Create(tree.Win("") + std::string(160, 'P'), "PLANT1", 2, &project));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 518u);
}

}  // namespace
}  // namespace dtesk::zaqr::test
