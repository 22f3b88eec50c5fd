// Replacing a file on Linux: the new file takes the old one's mode and extended attributes, a
// failure at any system call leaves the old file, and linked files are rewritten in place.

#include "platform/fs/replace_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dtesk/file.h"
#include "platform/fs/fault_injection.h"
#include "platform/fs/replace_helpers.h"
#include "support/temp_tree.h"
#include "support/thrown_error.h"

namespace {

using dtesk::platform::FaultKind;
using dtesk::platform::ScopedFault;
using dtesk::test::ReplaceError;
using dtesk::test::TempTree;
using dtesk::test::ThrownError;

// Mode and foreign attributes are carried over, but the DOS attributes are not kept as they were:
// the write sets the archive bit, so 0x0 becomes 0x20.
TEST(ReplaceFileTest, KeepsModeAndExtendedAttributes) {
  TempTree tree;
  tree.WriteFile("MAIN.Pgm", "old content", 0640);
  tree.SetDosAttributeValue("MAIN.Pgm", "0x0");
  ASSERT_EQ(::setxattr(tree.Posix("MAIN.Pgm").c_str(), "user.other", "kept", 4, 0), 0);
  ASSERT_EQ(ReplaceError(tree.Win("main.pgm"), "new"), 0u);
  EXPECT_EQ(tree.ReadFile("MAIN.Pgm"), "new");
  EXPECT_EQ(tree.Mode("MAIN.Pgm"), 0640u);
  EXPECT_EQ(tree.DosAttributeValue("MAIN.Pgm"), "0x20");
  char value[8] = {};
  // getxattr returns the length, 4, and adds no terminator; the zeroed buffer supplies the one the
  // string below needs.
  EXPECT_EQ(::getxattr(tree.Posix("MAIN.Pgm").c_str(), "user.other", value, sizeof value), 4);
  EXPECT_EQ(std::string(value), "kept");
}

// Each kind of call fails once in a fresh tree, so no round sees what an earlier one left.
TEST(ReplaceFileTest, AFailureLeavesTheOldFileAndNoLeftovers) {
  const FaultKind kinds[] = {FaultKind::write, FaultKind::flush, FaultKind::rename,
                             FaultKind::chmod};
  for (FaultKind kind : kinds) {
    TempTree tree;
    tree.WriteFile("a.pgm", "old");
    {
      // The fault lasts only for this block, so the tree is read back below without it.
      ScopedFault fault(kind, 1, EIO);
      EXPECT_NE(ReplaceError(tree.Win("a.pgm"), "new"), 0u) << static_cast<int>(kind);
      // Without this check, an error from some other cause would pass for the injected one.
      EXPECT_TRUE(fault.Fired()) << static_cast<int>(kind);
    }
    EXPECT_EQ(tree.ReadFile("a.pgm"), "old") << static_cast<int>(kind);
    // The exact listing also catches a partly written file left beside the old one.
    EXPECT_EQ(tree.List(), std::vector<std::string>{"a.pgm"}) << static_cast<int>(kind);
  }
}

// Once a write has failed, every later write and the commit fail with its error (the commit
// naming the path), the old file stays, and the next Begin starts clean.
TEST(ReplaceFileTest, AFailedWriteFailsTheRestOfItsReplacementOnly) {
  TempTree tree;
  tree.WriteFile("a.pgm", "old");
  const std::string path = tree.Win("a.pgm");
  dtesk::platform::FileReplacement replacement;
  ASSERT_TRUE(replacement.Begin(path.c_str()));
  {
    // ENOSPC comes out as Windows error 112. The fault is gone after this block, so the next write
    // fails only because the replacement remembers the first error.
    ScopedFault full(FaultKind::write, 1, ENOSPC);
    EXPECT_EQ(ThrownError([&] { replacement.Write("new", 3); }), 112);
  }
  EXPECT_EQ(ThrownError([&] { replacement.Write("more", 4); }), 112);
  CFileException error;
  EXPECT_FALSE(replacement.Commit(&error));
  EXPECT_EQ(error.m_lOsError, 112);
  EXPECT_STREQ(error.m_strFileName.GetString(), path.c_str());
  EXPECT_EQ(tree.ReadFile("a.pgm"), "old");
  EXPECT_EQ(tree.List(), std::vector<std::string>{"a.pgm"});

  // The same object is used again; if Begin kept the remembered 112, this write would throw it.
  ASSERT_TRUE(replacement.Begin(path.c_str()));
  replacement.Write("new", 3);
  EXPECT_TRUE(replacement.Commit());
  EXPECT_EQ(tree.ReadFile("a.pgm"), "new");
}

// Renaming a new file over the old would split the names: b.pgm would keep "old", and c.pgm would
// become a plain file. Writing into the existing file keeps all three names on one content.
TEST(ReplaceFileTest, HardLinkedAndLinkedFilesAreRewrittenInPlace) {
  TempTree tree;
  tree.WriteFile("a.pgm", "old");
  ASSERT_EQ(::link(tree.Posix("a.pgm").c_str(), tree.Posix("b.pgm").c_str()), 0);
  ASSERT_EQ(::symlink("a.pgm", tree.Posix("c.pgm").c_str()), 0);
  ASSERT_EQ(ReplaceError(tree.Win("A.PGM"), "via hard link"), 0u);
  EXPECT_EQ(tree.ReadFile("b.pgm"), "via hard link");
  ASSERT_EQ(ReplaceError(tree.Win("c.pgm"), "via symlink"), 0u);
  EXPECT_EQ(tree.ReadFile("a.pgm"), "via symlink");
  struct stat st {};
  // lstat examines the link itself; stat would follow it to a.pgm, and S_ISLNK could not hold.
  ASSERT_EQ(::lstat(tree.Posix("c.pgm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
