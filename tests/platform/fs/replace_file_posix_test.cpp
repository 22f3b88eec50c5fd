#include "platform/fs/replace_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dtesk/file.h"
#include "platform/fs/fault_injection.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::FaultKind;
using dtesk::platform::ReplaceFileContent;
using dtesk::platform::ScopedFault;
using dtesk::test::TempTree;

DWORD ReplaceError(const std::string& path, const std::string& content) {
  CFileException error;
  if (ReplaceFileContent(path.c_str(), content.data(), content.size(), &error)) return 0;
  return static_cast<DWORD>(error.m_lOsError);
}

TEST(ReplaceFileTest, KeepsSpellingModeAndAttributes) {
  TempTree tree;
  tree.WriteFile("Prog/MAIN.Pgm", "old content", 0640);
  tree.SetDosAttributeValue("Prog/MAIN.Pgm", "0x0");
  ASSERT_EQ(::setxattr(tree.Posix("Prog/MAIN.Pgm").c_str(), "user.other", "kept", 4, 0), 0);
  ASSERT_EQ(ReplaceError(tree.Win("prog\\main.pgm"), "new"), 0u);
  EXPECT_EQ(tree.List("Prog"), std::vector<std::string>{"MAIN.Pgm"});
  EXPECT_EQ(tree.ReadFile("Prog/MAIN.Pgm"), "new");
  EXPECT_EQ(tree.Mode("Prog/MAIN.Pgm"), 0640u);
  EXPECT_EQ(tree.DosAttributeValue("Prog/MAIN.Pgm"), "0x20");  // written: archived again
  char value[8] = {};
  EXPECT_EQ(::getxattr(tree.Posix("Prog/MAIN.Pgm").c_str(), "user.other", value, sizeof value), 4);
  EXPECT_EQ(std::string(value), "kept");
  // A missing file is created under the name given.
  ASSERT_EQ(ReplaceError(tree.Win("prog\\New.Pgm"), "fresh"), 0u);
  EXPECT_EQ(tree.ReadFile("Prog/New.Pgm"), "fresh");
}

TEST(ReplaceFileTest, RefusesAsACreateAndWriteOpenWould) {
  TempTree tree;
  tree.WriteFile("ro.pgm", "ro", 0444);
  tree.WriteFile("hidden.pgm", "hidden");
  tree.SetDosAttributes("hidden.pgm", 0x22);
  tree.WriteFile("open.pgm", "open");
  tree.MakeDir("dir");
  CFile holder;
  ASSERT_TRUE(holder.Open(tree.Win("open.pgm").c_str(), CFile::modeRead | CFile::shareDenyNone));
  const struct {
    const char* name;
    DWORD error;
  } cases[] = {{"ro.pgm", 5}, {"hidden.pgm", 5}, {"open.pgm", 32}, {"dir", 5}, {"none\\x.pgm", 3}};
  for (const auto& c : cases) EXPECT_EQ(ReplaceError(tree.Win(c.name), "new"), c.error) << c.name;
  EXPECT_EQ(tree.ReadFile("ro.pgm"), "ro");
  EXPECT_EQ(tree.ReadFile("open.pgm"), "open");
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"dir", "hidden.pgm", "open.pgm", "ro.pgm"}));
}

TEST(ReplaceFileTest, AFailureLeavesTheOldFileAndNoLeftovers) {
  if (!dtesk::test::HasFaultSeam())
    GTEST_SKIP() << "the Windows file layer has no fault-injection seam";
  const FaultKind kinds[] = {FaultKind::write, FaultKind::flush, FaultKind::rename,
                             FaultKind::chmod};
  for (FaultKind kind : kinds) {
    TempTree tree;
    tree.WriteFile("a.pgm", "old");
    {
      ScopedFault fault(kind, 1, EIO);
      EXPECT_NE(ReplaceError(tree.Win("a.pgm"), "new"), 0u) << static_cast<int>(kind);
      EXPECT_TRUE(fault.Fired()) << static_cast<int>(kind);
    }
    EXPECT_EQ(tree.ReadFile("a.pgm"), "old") << static_cast<int>(kind);
    EXPECT_EQ(tree.List(), std::vector<std::string>{"a.pgm"}) << static_cast<int>(kind);
  }
}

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
  ASSERT_EQ(::lstat(tree.Posix("c.pgm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(ReplaceFileTest, TheFileIsHeldWhileBeingReplaced) {
  TempTree tree;
  tree.WriteFile("a.pgm", "old");
  dtesk::platform::FileReplacement replacement;
  ASSERT_TRUE(replacement.Begin(tree.Win("a.pgm").c_str()));
  replacement.Write("new", 3);
  CFile other;
  EXPECT_FALSE(other.Open(tree.Win("a.pgm").c_str(), CFile::modeRead | CFile::shareDenyNone));
  replacement.Abandon();
  EXPECT_EQ(tree.ReadFile("a.pgm"), "old");
  EXPECT_EQ(tree.List(), std::vector<std::string>{"a.pgm"});
}

}  // namespace
