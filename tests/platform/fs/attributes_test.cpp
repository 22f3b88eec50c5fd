/*
 * Gives a directory several attributes through CFile::SetStatus, then checks them with a C
 * run-time search and by creating a file inside it.
 */
#include <gtest/gtest.h>

#include <string>

#include "dtesk/file.h"
#include "platform/fs/crt.h"
#include "platform/fs/crt_outcome.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::RunningUnderWine;
using dtesk::test::TempTree;

TEST(AttributesTest, HiddenAndSystemThroughSetStatus) {
  TempTree tree;
  tree.MakeDir("d");
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(tree.Win("d").c_str(), status));
  EXPECT_EQ(status.m_attribute, CFile::directory);
  status.m_attribute = CFile::directory | CFile::hidden | CFile::system | CFile::readOnly;
  // As in MFC, a zero modification time leaves the file times alone, so only the attributes
  // change.
  status.m_mtime = CTime(0);
  CFile::SetStatus(tree.Win("D").c_str(), status);
  // The four bits add up to 0x17; Wine drops read-only (0x01), which leaves 0x16.
  const unsigned set = crt::_A_SUBDIR | crt::_A_HIDDEN | crt::_A_SYSTEM | crt::_A_RDONLY;
  if (RunningUnderWine()) {
    EXPECT_EQ(FoundAttributes(tree.Win("d")), set & ~crt::_A_RDONLY)
        << "Wine keeps no read-only attribute on directories";
  } else {
    EXPECT_EQ(FoundAttributes(tree.Win("d")), set);
  }
  // Entries can still be made in a read-only directory, as on Windows.
  CFile file;
  EXPECT_TRUE(file.Open(tree.Win("d\\inside").c_str(), CFile::modeCreate | CFile::modeWrite));
}

}  // namespace
