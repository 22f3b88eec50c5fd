/*
 * Replaces files in one call, through ReplaceError, and step by step, through a FileReplacement,
 * then reads names, content and attributes back from the tree. Begin opens a replacement, Write
 * adds to it, and either Commit puts the new content in place or Abandon keeps the old file. After
 * either one the object refuses further writes and commits until the next Begin. Refusals are
 * checked by their Windows error number.
 */
#include "platform/fs/replace_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/file.h"
#include "platform/fs/replace_helpers.h"
#include "support/temp_tree.h"
#include "support/thrown_error.h"

namespace {

using dtesk::test::ReplaceError;
using dtesk::test::TempTree;
using dtesk::test::ThrownError;

TEST(ReplaceFileTest, KeepsTheSpellingAndArchivesTheFile) {
  TempTree tree;
  tree.WriteFile("Prog/MAIN.Pgm", "old content");
  // Clearing the attributes first makes the 0x20 found later a result of the replacement and not a
  // leftover.
  tree.SetDosAttributes("Prog/MAIN.Pgm", 0x0);
  ASSERT_EQ(ReplaceError(tree.Win("prog\\main.pgm"), "new"), 0u);
  EXPECT_EQ(tree.List("Prog"), std::vector<std::string>{"MAIN.Pgm"});
  EXPECT_EQ(tree.ReadFile("Prog/MAIN.Pgm"), "new");
  EXPECT_EQ(tree.DosAttributeValue("Prog/MAIN.Pgm"), "0x20");  // written: archived again
  // A missing file is created under the name given.
  ASSERT_EQ(ReplaceError(tree.Win("prog\\New.Pgm"), "fresh"), 0u);
  EXPECT_EQ(tree.ReadFile("Prog/New.Pgm"), "fresh");
  EXPECT_EQ(tree.List("Prog"), (std::vector<std::string>{"MAIN.Pgm", "New.Pgm"}));
}

TEST(ReplaceFileTest, RefusesAsACreateAndWriteOpenWould) {
  TempTree tree;
  tree.WriteFile("ro.pgm", "ro", 0444);
  tree.WriteFile("hidden.pgm", "hidden");
  // 0x22 is hidden (0x02) together with archive (0x20).
  tree.SetDosAttributes("hidden.pgm", 0x22);
  tree.WriteFile("open.pgm", "open");
  tree.MakeDir("dir");
  CFile holder;
  // The holder denies others nothing, yet its file gives 32 below: a replacement needs the file to
  // itself. It has to stay open until the loop is done.
  ASSERT_TRUE(holder.Open(tree.Win("open.pgm").c_str(), CFile::modeRead | CFile::shareDenyNone));
  const struct {
    const char* name;
    DWORD error;
  } cases[] = {{"ro.pgm", 5}, {"hidden.pgm", 5}, {"open.pgm", 32}, {"dir", 5}, {"none\\x.pgm", 3}};
  // Read-only, hidden and directory targets all give 5, access denied; a missing parent directory
  // gives 3, path not found.
  for (const auto& c : cases) EXPECT_EQ(ReplaceError(tree.Win(c.name), "new"), c.error) << c.name;
  EXPECT_EQ(tree.ReadFile("ro.pgm"), "ro");
  EXPECT_EQ(tree.ReadFile("open.pgm"), "open");
  // The list is unchanged: no refused replacement left a file behind, and "none" was not created.
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"dir", "hidden.pgm", "open.pgm", "ro.pgm"}));
}

TEST(ReplaceFileTest, TheFileIsHeldWhileBeingReplaced) {
  TempTree tree;
  tree.WriteFile("a.pgm", "old");
  dtesk::platform::FileReplacement replacement;
  ASSERT_TRUE(replacement.Begin(tree.Win("a.pgm").c_str()));
  replacement.Write("new", 3);
  CFile other;
  // Even a reader that denies nothing is kept out between Begin and Abandon.
  EXPECT_FALSE(other.Open(tree.Win("a.pgm").c_str(), CFile::modeRead | CFile::shareDenyNone));
  replacement.Abandon();
  EXPECT_EQ(tree.ReadFile("a.pgm"), "old");
  EXPECT_EQ(tree.List(), std::vector<std::string>{"a.pgm"});
}

// Outside a begun replacement (before Begin, after Commit, after Abandon) a write throws 6 and a
// commit fails with 6, and neither touches the file.
TEST(ReplaceFileTest, WritesAndCommitsOutsideABegunReplacementFailWithAnInvalidHandle) {
  TempTree tree;
  tree.WriteFile("a.pgm", "old");
  const std::string path = tree.Win("a.pgm");
  dtesk::platform::FileReplacement replacement;
  // The two calls report differently: Write throws, while Commit returns false and fills in the
  // exception passed to it.
  const auto expectRefused = [&](const char* when) {
    EXPECT_EQ(ThrownError([&] { replacement.Write("x", 1); }), 6) << when;
    CFileException error;
    EXPECT_FALSE(replacement.Commit(&error)) << when;
    EXPECT_EQ(error.m_lOsError, 6) << when;
  };
  expectRefused("before Begin");
  ASSERT_TRUE(replacement.Begin(path.c_str()));
  replacement.Write("new", 3);
  ASSERT_TRUE(replacement.Commit());
  expectRefused("after Commit");
  ASSERT_TRUE(replacement.Begin(path.c_str()));
  replacement.Write("newer", 5);
  replacement.Abandon();
  expectRefused("after Abandon");
  // Only the committed "new" arrived; "newer" was abandoned, and each "x" was refused.
  EXPECT_EQ(tree.ReadFile("a.pgm"), "new");
  EXPECT_EQ(tree.List(), std::vector<std::string>{"a.pgm"});
}

}  // namespace
