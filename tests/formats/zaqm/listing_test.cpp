/*
 * Runs the ZAQM handler against a real directory tree to check how it lists the titles of a kind
 * and reports the size and time of one file. Each test starts from a freshly built sample project
 * and a new handler, then adds the files or directories its case needs. Failures are read back
 * from the handler's error record, so a test that looks at two outcomes on one handler must reset
 * that record or expect the later failure to replace the earlier one.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dtesk/zaqm_file_handler.h"
#include "formats/zaqm/sample_project.h"

namespace {

using dtesk::test::BuildZaqmProject;
using dtesk::test::TempTree;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> Titles(const CStringArray& list) {
  std::vector<std::string> titles;
  for (int i = 0; i < list.GetSize(); ++i) titles.emplace_back(list[i].GetString());
  return titles;
}

class ZaqmListingTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildZaqmProject(tree_, "PLANT1"); }

  // Ends in a separator, to which the kind's directory and the file name are joined, as in
  // "PLANT1/" + "lib/" + "*.cuv".
  CString ProjectPath() const { return CString(tree_.Win("PLANT1/").c_str()); }

  TempTree tree_;
  VEZTeskZAQMFileHandler handler_;
};

// Titles come back upper-cased and without extension, in search order; kind 0 stands for every
// entry of "Resource\Others\" (no extension, other extensions and directories alike).
TEST_F(ZaqmListingTest, ListsTheTitlesOfAKind) {
  tree_.WriteFile("PLANT1/Resource/Others/plain", "no extension");
  tree_.WriteFile("PLANT1/Resource/Others/notes.txt", "text");
  tree_.MakeDir("PLANT1/Resource/Others/Spare");
  // Both files share a directory, so only the extension tells kind 5 from kind 6.
  tree_.WriteFile("PLANT1/Resource/Pou/Body/lower.haj", "second program");
  tree_.WriteFile("PLANT1/Resource/Pou/Body/other.jaz", "not a program of kind 5");

  struct Case {
    SHORT kind;
    std::vector<std::string> titles;
  };
  // Kind 0 finds the two sample files in Others and the three entries added above; kind 4 finds
  // just 00000000.myc among them.
  const Case cases[] = {
      {0, {"00000000", "AUTOEXEC", "NOTES", "PLAIN", "SPARE"}},
      {1, {"IPARAM", "PARAM"}},
      {5, {"LOWER", "MAIN"}},
      {6, {"OTHER", "SUB1"}},
      {4, {"00000000"}},
  };
  CString project = ProjectPath();
  for (const Case& c : cases) {
    CStringArray list;
    // The old element must neither survive in the result nor narrow the search.
    list.Add("left over");
    ASSERT_TRUE(handler_.GetFileList(&list, c.kind, &project)) << "kind " << c.kind;
    EXPECT_THAT(Titles(list), ElementsAreArray(c.titles)) << "kind " << c.kind;
  }
}

// A kind whose directory is missing is a failure (path not found, under the kind); an existing
// directory without matches is an empty listing.
TEST_F(ZaqmListingTest, MissingDirectoryFailsWhereEmptyDirectorySucceeds) {
  CString project = ProjectPath();
  CStringArray list;

  EXPECT_FALSE(handler_.GetFileList(&list, 16, &project));  // lib\ does not exist
  EXPECT_EQ(handler_.LastFailure().type, VEZTeskErrorHandler::fileError);
  EXPECT_EQ(handler_.LastFailure().osError, 3);
  EXPECT_EQ(handler_.LastFailure().kind, 16);
  EXPECT_EQ(handler_.LastFailure().fileName, tree_.Win("PLANT1/lib/*.cuv").c_str());

  tree_.MakeDir("PLANT1/lib");
  // Without the reset, the noError check below would still see the failure of the first call.
  handler_.ResetError();
  EXPECT_TRUE(handler_.GetFileList(&list, 16, &project));
  EXPECT_THAT(Titles(list), IsEmpty());
  EXPECT_EQ(handler_.GetErrorType(), VEZTeskErrorHandler::noError);
}

// The table has 129 rows, kinds 0 to 128, so 129 and -1 lie just outside its two ends.
TEST_F(ZaqmListingTest, KindOutsideTheTableIsRefused) {
  CString project = ProjectPath();
  CStringArray list;
  EXPECT_FALSE(handler_.GetFileList(&list, 129, &project));
  EXPECT_EQ(handler_.GetLastDTeskErrorCode(), 2u);

  handler_.ResetError();
  CString name = "MAIN";
  CTime modified;
  LONG size = -1;
  EXPECT_FALSE(handler_.GetFileInf(&modified, &size, &name, -1, &project));
  EXPECT_EQ(handler_.GetLastDTeskErrorCode(), 2u);
}

TEST_F(ZaqmListingTest, FileInfGivesSizeAndLastWriteTime) {
  // The two times differ, so returning the wrong one would show.
  tree_.SetTimes("PLANT1/Resource/Pou/Body/main.haj", 1'000'000'000, 1'234'567'890);
  CString project = ProjectPath();
  CString name = "MAIN";
  CTime modified;
  LONG size = -1;
  ASSERT_TRUE(handler_.GetFileInf(&modified, &size, &name, 5, &project));
  // 16 bytes of comment, 2 of CR LF, 12 of text and a final LF make 31.
  EXPECT_EQ(size, 31);
  EXPECT_EQ(modified.GetTime(), 1'234'567'890);
}

// A missing file records OS error 2 for its path, a missing directory 3, both under the kind.
TEST_F(ZaqmListingTest, FileInfOfAMissingFileFails) {
  struct Case {
    SHORT kind;
    const char* name;
    LONG osError;
    const char* path;
  };
  const Case cases[] = {
      {5, "ABSENT", 2, "PLANT1/Resource/Pou/Body/ABSENT.haj"},
      {16, "ABSENT", 3, "PLANT1/lib/ABSENT.cuv"},
  };
  CString project = ProjectPath();
  for (const Case& c : cases) {
    CString name = c.name;
    CTime modified;
    LONG size = -1;
    EXPECT_FALSE(handler_.GetFileInf(&modified, &size, &name, c.kind, &project));
    // There is no reset between the cases, so the second failure has to overwrite the first.
    EXPECT_EQ(handler_.LastFailure().osError, c.osError) << c.path;
    EXPECT_EQ(handler_.LastFailure().kind, c.kind) << c.path;
    EXPECT_EQ(handler_.LastFailure().fileName, tree_.Win(c.path).c_str());
    // A failed query leaves the caller's size untouched.
    EXPECT_EQ(size, -1);
  }
}

}  // namespace
