#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dtesk/dtesk.h"
#include "dtesk/zaqm_file_handler.h"
#include "formats/zaqm/sample_project.h"

namespace {

using dtesk::test::BuildZaqmProject;
using dtesk::test::TempTree;
using dtesk::test::ZaqmProjectParts;

constexpr LONG kAlongTheTable = 3;
constexpr LONG kDeepEnough = 10;

class ZaqmHandlerTest : public ::testing::Test {
 protected:
  CString Dir(const char* relative) const { return CString(tree_.Win(relative).c_str()); }

  TempTree tree_;
  VEZTeskZAQMFileHandler handler_;
};

TEST_F(ZaqmHandlerTest, FactoryMakesIndependentHandlers) {
  VEZTeskZAQMFileHandler* first = nullptr;
  VEZTeskZAQMFileHandler* second = nullptr;
  ASSERT_EQ(GetDTeskZAQMFileHandlerObject(&first), 1);
  ASSERT_EQ(GetDTeskZAQMFileHandlerObject(&second), 1);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->OpenFileCount(), 0);
  std::unique_ptr<VEZTeskRawFileHandler_Abstruct> owner(first);
  delete static_cast<VEZTeskErrorHandler*>(second);
}

// A program file of the sample project opens by title and kind and reads back whole.
TEST_F(ZaqmHandlerTest, OpensReadsAndClosesAProgram) {
  BuildZaqmProject(tree_, "PLANT1");
  CString project = Dir("PLANT1/");
  CString name = "MAIN";
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(handler_.Open(&file, &length, 0, &name, 5, &project));
  ASSERT_NE(file, nullptr);
  std::string content(static_cast<std::size_t>(length), '\0');
  LONG read = 0;
  ASSERT_TRUE(handler_.Read(file, reinterpret_cast<unsigned char*>(content.data()), length, &read));
  EXPECT_EQ(read, length);
  EXPECT_TRUE(handler_.Close(file));
  EXPECT_EQ(handler_.OpenFileCount(), 0);
  // Compared once closed: the open (read mode 0) shares nothing, so Windows refuses other readers.
  EXPECT_EQ(content, tree_.ReadFile("PLANT1/Resource/Pou/Body/main.haj"));
}

// Presence is asked with the table form; the form without a table answers FALSE and records
// nothing.
TEST_F(ZaqmHandlerTest, FoundWithoutTableAnswersFalseSilently) {
  BuildZaqmProject(tree_, "PLANT1");
  CString project = Dir("PLANT1/");
  CString name = "MAIN";
  int found = -1;
  EXPECT_FALSE(handler_.Found(&name, 5, &project, &found));
  EXPECT_EQ(found, -1);
  EXPECT_EQ(handler_.GetErrorType(), VEZTeskErrorHandler::noError);

  S_RawFileInf* table = const_cast<S_RawFileInf*>(VEZTeskZAQMFileHandler::m_lpbExpName);
  ASSERT_TRUE(handler_.Found(table, &name, 5, &project, &found));
  EXPECT_EQ(found, 1);
}

TEST_F(ZaqmHandlerTest, DeletesOneFileOfAKind) {
  BuildZaqmProject(tree_, "PLANT1");
  CString project = Dir("PLANT1/");
  CString name = "SUB1";
  EXPECT_TRUE(handler_.Delete(&name, 6, &project));
  EXPECT_FALSE(tree_.Exists("PLANT1/Resource/Pou/Body/Sub1.jaz"));
  EXPECT_FALSE(handler_.Delete(&name, 6, &project));
  EXPECT_EQ(handler_.LastFailure().osError, 2);
  EXPECT_FALSE(handler_.Delete(&name, 2, &project));  // kind 2 is not a ZAQM kind
  EXPECT_EQ(handler_.GetLastDTeskErrorCode(), 2u);
}

// The header readers without a table read through the handler's own kind table.
TEST_F(ZaqmHandlerTest, ReadsHeadersWithoutATable) {
  BuildZaqmProject(tree_, "PLANT1");
  CString project = Dir("PLANT1/");
  CString name = "MAIN";

  char comment[32];
  ASSERT_TRUE(handler_.GetTopComment_IEC1131(comment, sizeof comment, &name, 5, &project));
  EXPECT_STREQ(comment, " main cycle ");

  unsigned char header[64] = {};
  ASSERT_TRUE(handler_.GetCommonHeader(&name, 5, &project, header));
  EXPECT_EQ(std::memcmp(header, "(* main cycle *)", 16), 0);

  _STCOMMONHEADER_EX info{};
  EXPECT_TRUE(handler_.GetHeaderInfEx(&name, 5, &project, &info));
}

// Deleting along the table removes every listed file and every level that became empty; a file
// the table does not list keeps its level, the levels above it and the project directory.
TEST_F(ZaqmHandlerTest, DeleteProjectKeepsWhatTheTableDoesNotList) {
  BuildZaqmProject(tree_, "PLANT1");
  tree_.WriteFile("PLANT1/Resource/Others/keep.me", "not part of the layout");
  CString path = Dir("PLANT1");

  EXPECT_TRUE(handler_.DeleteProjectDir(&path, kAlongTheTable, kDeepEnough, nullptr));
  EXPECT_EQ(tree_.List("PLANT1"), std::vector<std::string>{"Resource"});
  EXPECT_EQ(tree_.List("PLANT1/Resource"), std::vector<std::string>{"Others"});
  EXPECT_EQ(tree_.List("PLANT1/Resource/Others"), std::vector<std::string>{"keep.me"});
}

TEST_F(ZaqmHandlerTest, DeleteProjectRemovesACompleteProject) {
  BuildZaqmProject(tree_, "PLANT1");
  CString path = Dir("PLANT1");
  EXPECT_TRUE(handler_.DeleteProjectDir(&path, kAlongTheTable, kDeepEnough, nullptr));
  EXPECT_FALSE(tree_.Exists("PLANT1"));
}

// "Resource\Pou\Body" lies three levels down: a clear along the table needs a depth of 4 to reach
// its files; with less the inner level records 262 and the clear still succeeds.
TEST_F(ZaqmHandlerTest, ClearNeedsDepthFourToReachTheProgramBodies) {
  struct Case {
    LONG depth;
    bool bodiesRemain;
  };
  for (const Case c : {Case{3, true}, Case{4, false}}) {
    TempTree tree;
    BuildZaqmProject(tree, "PLANT1");
    VEZTeskZAQMFileHandler handler;
    CString path = CString(tree.Win("PLANT1").c_str());
    EXPECT_TRUE(handler.ClearProjectDir(&path, kAlongTheTable, c.depth, nullptr)) << c.depth;
    EXPECT_EQ(tree.Exists("PLANT1/Resource/Pou/Body/main.haj"), c.bodiesRemain) << c.depth;
    EXPECT_EQ(handler.GetLastDTeskErrorCode(), c.bodiesRemain ? 262u : 0u) << c.depth;
    EXPECT_FALSE(tree.Exists("PLANT1/Resource/param.vuf")) << c.depth;
    EXPECT_TRUE(tree.Exists("PLANT1")) << c.depth;
  }
}

// The caller's wildcard table is ignored and its pointer left where it was.
TEST_F(ZaqmHandlerTest, ProjectOperationsUseTheirOwnWildcardTable) {
  BuildZaqmProject(tree_, "PLANT1");
  const S_PrjFileWild nothing[] = {{nullptr, nullptr, 0, 0, 0}};
  const S_PrjFileWild* callers = nothing;
  CString path = Dir("PLANT1");
  EXPECT_TRUE(handler_.ClearProjectDir(&path, kAlongTheTable, kDeepEnough, &callers));
  EXPECT_EQ(callers, nothing);
  EXPECT_FALSE(tree_.Exists("PLANT1/ProjectDB.mdb"));
}

// A copy along the table: "ZaqmDupFile" stays behind, an absent "Kuz" level leaves no empty "Kuz"
// in the target, and a project without "ProjectDB.mdb" cannot be copied (261).
TEST_F(ZaqmHandlerTest, CopyProjectFollowsTheTable) {
  BuildZaqmProject(tree_, "PLANT1", ZaqmProjectParts{.withKuz = false});
  tree_.MakeDir("COPY");
  CString source = Dir("PLANT1");
  CString target = Dir("COPY");

  ASSERT_TRUE(handler_.CopyProjectDir(&source, &target, kAlongTheTable, kDeepEnough, nullptr));
  EXPECT_EQ(tree_.List("COPY"),
            (std::vector<std::string>{"Project.INF", "ProjectDB.mdb", "Resource", "ZAQM.SOM"}));
  EXPECT_EQ(tree_.ReadFile("COPY/Resource/Pou/Body/main.haj"),
            tree_.ReadFile("PLANT1/Resource/Pou/Body/main.haj"));
  EXPECT_TRUE(tree_.Exists("COPY/Resource/Others/00000000.myc"));
  EXPECT_TRUE(tree_.Exists("PLANT1/ZaqmDupFile"));

  BuildZaqmProject(tree_, "NODB", ZaqmProjectParts{.withDatabase = false});
  tree_.MakeDir("COPY2");
  source = Dir("NODB");
  target = Dir("COPY2");
  EXPECT_FALSE(handler_.CopyProjectDir(&source, &target, kAlongTheTable, kDeepEnough, nullptr));
  EXPECT_EQ(handler_.GetLastDTeskErrorCode(), 261u);
}

TEST_F(ZaqmHandlerTest, CreatesAndRenamesProjectDirectories) {
  CString path = Dir("WORK");
  CString name = "PLANT2";
  ASSERT_TRUE(handler_.CreateProjectDir(&path, &name, 0, &name));  // projectInfo is not used
  EXPECT_EQ(path, tree_.Win("WORK/PLANT2").c_str());
  EXPECT_TRUE(tree_.Exists("WORK/PLANT2"));

  CString newName = "PLANT3";
  ASSERT_TRUE(handler_.RenameProjectDir(&path, &newName, 0));
  EXPECT_EQ(tree_.List("WORK"), std::vector<std::string>{"PLANT3"});
}

}  // namespace
