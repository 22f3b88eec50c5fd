/*
 * Checks GetFileList in its two forms, by kind and by extension, on a directory tree built anew
 * for each test. SetUp mixes files and directories, with and without extensions, and Titles turns
 * the returned list into plain strings for comparison. The expected titles are upper case, sorted
 * and without extension, whatever the case on disk.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dtesk/univ_file_handler.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> Titles(const CStringArray& list) {
  std::vector<std::string> titles;
  for (int i = 0; i < list.GetSize(); ++i) titles.emplace_back(list[i].GetString());
  return titles;
}

class UnivListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteFile("CABS/disk1.cab", "cabinet one");
    tree_.WriteFile("CABS/DISK2.CAB", "cabinet two");
    tree_.WriteFile("CABS/readme", "no extension");
    tree_.WriteFile("CABS/setup.inf", "not a cabinet");
    tree_.MakeDir("CABS/Spare.cab");
    tree_.MakeDir("CABS/extras");
    tree_.MakeDir("EMPTY");
  }

  CString Dir(const char* relative) const { return CString(tree_.Win(relative).c_str()); }

  TempTree tree_;
  VEZTeskUNIVFileHandler handler_;
};

// Kind 121 lists the cabinet files, kind 0 the entries without extension; directories whose
// names match are listed like files.
TEST_F(UnivListingTest, ListsByKind) {
  struct Case {
    SHORT kind;
    const char* directory;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {121, "CABS/", {"DISK1", "DISK2", "SPARE"}},
      {0, "CABS/", {"EXTRAS", "README"}},
      {121, "EMPTY/", {}},
  };
  for (const Case& c : cases) {
    CString path = Dir(c.directory);
    CStringArray list;
    // The old entry shows that a listing replaces the content of the list and does not append to
    // it.
    list.Add("left over");
    ASSERT_TRUE(handler_.GetFileList(&list, c.kind, &path)) << c.kind << " " << c.directory;
    EXPECT_THAT(Titles(list), ElementsAreArray(c.titles)) << c.kind << " " << c.directory;
  }
}

TEST_F(UnivListingTest, ListsByExtension) {
  CString path = Dir("CABS/");
  CString extension = "inf";
  CStringArray list;
  ASSERT_TRUE(handler_.GetFileList(&list, &extension, &path));
  EXPECT_THAT(Titles(list), ElementsAreArray({"SETUP"}));
}

// Only kinds 0 and 121 exist here: any other records error 2 and searches nothing.
TEST_F(UnivListingTest, RefusesEveryOtherKind) {
  CString path = Dir("CABS/");
  for (const SHORT kind : std::vector<SHORT>{1, 5, 93, 120, 122, 127, 128, -1}) {
    // Without the reset, error 2 from the previous kind would satisfy the check below. Of the
    // kinds tried, 128 and -1 lie outside the table's rows 0 to 127.
    handler_.ResetError();
    CStringArray list;
    EXPECT_FALSE(handler_.GetFileList(&list, kind, &path)) << kind;
    EXPECT_EQ(handler_.GetLastDTeskErrorCode(), 2u) << kind;
  }
}

TEST_F(UnivListingTest, MissingDirectoryFailsWithAnEmptyList) {
  CString path = Dir("NOWHERE/");
  CString extension = "cab";
  CStringArray list;
  list.Add("left over");
  EXPECT_FALSE(handler_.GetFileList(&list, &extension, &path));
  EXPECT_THAT(Titles(list), IsEmpty());
  // A missing directory gives 3 here, while the size-limited listing reports 2 for it.
  EXPECT_EQ(handler_.LastFailure().osError, 3);
  EXPECT_EQ(handler_.LastFailure().kind, 0);
  // The recorded name is the whole search pattern, so the path has to bring its own trailing
  // separator.
  EXPECT_EQ(handler_.LastFailure().fileName, tree_.Win("NOWHERE/*.cab").c_str());
}

}  // namespace
