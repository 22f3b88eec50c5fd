/*
 * Checks the handler's factory and its operations on single files: a cabinet is found, opened,
 * read, closed and deleted, and a kind without a valid row is refused. The fixture writes one
 * 11-byte cabinet, disk1.cab, which the tests ask for as DISK1, so lookup must ignore case.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dtesk/dtesk.h"
#include "dtesk/univ_file_handler.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

class UnivHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { tree_.WriteFile("CABS/disk1.cab", "cabinet one"); }

  CString Dir(const char* relative) const { return CString(tree_.Win(relative).c_str()); }

  TempTree tree_;
  VEZTeskUNIVFileHandler handler_;
};

TEST_F(UnivHandlerTest, FactoryMakesIndependentHandlers) {
  VEZTeskUNIVFileHandler* first = nullptr;
  VEZTeskUNIVFileHandler* second = nullptr;
  ASSERT_EQ(GetDTeskUNIVFileHandlerObject(&first), 1);
  ASSERT_EQ(GetDTeskUNIVFileHandlerObject(&second), 1);
  EXPECT_NE(first, second);
  // The caller owns both handlers. They are destroyed through two different base classes, which
  // requires a virtual destructor in each.
  std::unique_ptr<VEZTeskRawFileHandler_Abstruct> owner(first);
  delete static_cast<VEZTeskErrorHandler*>(second);
}

// Unlike the project handlers, this one answers the presence question without a table.
TEST_F(UnivHandlerTest, FindsOpensAndDeletesACabinet) {
  CString path = Dir("CABS/");
  CString name = "DISK1";
  int found = -1;
  // The return value says whether the question could be answered, and found carries the answer.
  // After the deletion below the call therefore still succeeds, with found set to 0.
  ASSERT_TRUE(handler_.Found(&name, 121, &path, &found));
  EXPECT_EQ(found, 1);

  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(handler_.Open(&file, &length, 0, &name, 121, &path));
  EXPECT_EQ(length, 11);
  std::string content(11, '\0');
  LONG read = 0;
  ASSERT_TRUE(handler_.Read(file, reinterpret_cast<unsigned char*>(content.data()), 11, &read));
  EXPECT_EQ(content, "cabinet one");
  EXPECT_TRUE(handler_.Close(file));

  EXPECT_TRUE(handler_.Delete(&name, 121, &path));
  EXPECT_FALSE(tree_.Exists("CABS/disk1.cab"));
  ASSERT_TRUE(handler_.Found(&name, 121, &path, &found));
  EXPECT_EQ(found, 0);
}

TEST_F(UnivHandlerTest, FileOperationsRefuseOtherKinds) {
  CString path = Dir("CABS/");
  CString name = "DISK1";
  int found = -1;
  EXPECT_FALSE(handler_.Found(&name, 5, &path, &found));
  EXPECT_EQ(handler_.GetLastDTeskErrorCode(), 2u);
  // Clears the error left by Found, so the next check sees the one that Delete records.
  handler_.ResetError();
  EXPECT_FALSE(handler_.Delete(&name, 5, &path));
  EXPECT_EQ(handler_.GetLastDTeskErrorCode(), 2u);
  EXPECT_TRUE(tree_.Exists("CABS/disk1.cab"));
}

}  // namespace
