/*
 * Asks a handler whether a project file exists and has it delete files, with the kinds of the test
 * table. Found keeps two answers apart: its return value tells whether the question could be
 * answered, and the output tells whether the file is there. Both operations must refuse bad kinds
 * and names that lead out of the project before they touch the disk.
 */
#include <gtest/gtest.h>

#include "engine/test_handler.h"
#include "support/temp_tree.h"

namespace dtesk::test {
namespace {

class Presence : public ::testing::Test {
 protected:
  Presence() : project(tree.Win("P") + "\\") {}

  // The interface takes a table that is not const, but kTestKinds is, so the handler must not
  // write through this pointer.
  int Found(const char* name, SHORT kind, int* found) {
    CString fileName(name);
    return handler.Found(const_cast<S_RawFileInf*>(kTestKinds), &fileName, kind, &project, found);
  }
  int Delete(const char* name, SHORT kind) {
    CString fileName(name);
    return handler.Delete(const_cast<S_RawFileInf*>(kTestKinds), &fileName, kind, &project);
  }

  // project is built from tree and therefore has to be declared after it.
  TempTree tree;
  CString project;
  TestHandler handler;
};

// The call succeeds in each case. A directory that carries the right name, "dir.src", does not
// count as a file, and "MAIN" finds main.src.
TEST_F(Presence, FoundAnswersForFilesMissingFilesAndDirectories) {
  tree.WriteFile("P/Prog/main.src");
  tree.MakeDir("P/Prog/dir.src");
  struct Case {
    const char* name;
    int found;
  };
  for (const Case& c : {Case{"MAIN", 1}, Case{"none", 0}, Case{"dir", 0}}) {
    int found = -1;
    EXPECT_TRUE(Found(c.name, 7, &found)) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
  }
}

// Only a missing file is the answer 0. Here Prog itself is missing, which is a failure with OS
// error 3 and the full path.
TEST_F(Presence, FoundFailsWhenTheDirectoryIsMissing) {
  tree.MakeDir("P");
  int found = -1;
  EXPECT_FALSE(Found("main", 7, &found));
  const VEZTeskFailure& failure = handler.LastFailure();
  EXPECT_EQ(failure.type, VEZTeskErrorHandler::fileError);
  EXPECT_EQ(failure.osError, 3);
  EXPECT_EQ(failure.cause, CFileException::badPath);
  EXPECT_EQ(failure.fileName, project + "Prog\\main.src");
  EXPECT_EQ(failure.kind, 0);
}

TEST_F(Presence, DeleteRemovesOneFileAndFailsTheSecondTime) {
  tree.WriteFile("P/param.prm", "p");
  EXPECT_TRUE(Delete("param", 1));
  EXPECT_FALSE(tree.Exists("P/param.prm"));
  EXPECT_FALSE(Delete("param", 1));
  EXPECT_EQ(handler.LastFailure().cause, CFileException::fileNotFound);
  EXPECT_EQ(handler.LastFailure().kind, 0);
}

// On Linux the permission to remove a file depends on its directory and not on the file's mode, so
// the refusal cannot be left to the system there.
TEST_F(Presence, DeleteKeepsAReadOnlyFile) {
  tree.WriteFile("P/param.prm", "p", 0444);
  EXPECT_FALSE(Delete("param", 1));
  EXPECT_EQ(handler.LastFailure().cause, CFileException::accessDenied);
  EXPECT_TRUE(tree.Exists("P/param.prm"));
}

// 93 is the number failures report for a temporary copy of kind 3; it is no row of the table
// either. The output keeps its -1, so a caller must check the return value first.
TEST_F(Presence, InvalidOrOutOfTableKindsRecordError2AndTouchNothing) {
  tree.WriteFile("P/a.x", "x");
  for (SHORT kind : {SHORT{2}, SHORT{-3}, SHORT{8}, SHORT{93}}) {
    int found = -1;
    handler.ResetError();
    EXPECT_FALSE(Found("a", kind, &found)) << kind;
    EXPECT_EQ(handler.GetLastDTeskErrorCode(), 2u);
    EXPECT_EQ(found, -1);
    handler.ResetError();
    EXPECT_FALSE(Delete("a", kind)) << kind;
    EXPECT_EQ(handler.GetLastDTeskErrorCode(), 2u);
  }
  EXPECT_TRUE(tree.Exists("P/a.x"));
}

TEST_F(Presence, NamesThatWouldLeaveTheProjectAreRefused) {
  tree.WriteFile("param.prm", "outside");
  for (const char* name : {"..\\param", "../param", "..", "T:param"}) {
    EXPECT_FALSE(Delete(name, 1)) << name;
    EXPECT_EQ(handler.LastFailure().osError, 123);
    int found = -1;
    EXPECT_FALSE(Found(name, 1, &found)) << name;
    EXPECT_EQ(handler.LastFailure().cause, CFileException::badPath);
  }
  EXPECT_EQ(tree.ReadFile("param.prm"), "outside");
}

// Windows keeps a name of spaces before an extension (" .src"); whatever a listing returns can be
// found, opened and deleted again by that name.
TEST_F(Presence, ANameOfSpacesThatAListingReturnsCanBeUsed) {
  tree.WriteFile("P/Prog/ .src", "blank");
  tree.WriteFile("P/Prog/  .src", "two");
  CStringArray list;
  // The list is complete before the loop starts, so deleting files in it does not disturb the
  // search.
  ASSERT_TRUE(
      handler.AppendSearchTitles(TestHandler::SearchPattern(kTestKinds[7], project), 7, &list));
  ASSERT_EQ(list.GetSize(), 2);
  for (int i = 0; i < list.GetSize(); ++i) {
    CString title = list[i];
    int found = -1;
    EXPECT_TRUE(Found(title, 7, &found)) << '"' << title << '"';
    EXPECT_EQ(found, 1);
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    ASSERT_TRUE(handler.Open(&file, &length, 0, &title, 7, &project)) << '"' << title << '"';
    // The titles differ only in their number of spaces: one space holds "blank" with 5 bytes, two
    // hold "two" with 3. Trimming them would make both the same empty name.
    EXPECT_EQ(length, title == " " ? 5 : 3);
    EXPECT_TRUE(handler.Close(file));
    EXPECT_TRUE(Delete(title, 7)) << '"' << title << '"';
  }
  EXPECT_TRUE(tree.List("P/Prog").empty());
}

}  // namespace
}  // namespace dtesk::test
