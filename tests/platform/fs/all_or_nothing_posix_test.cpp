// A create that truncates and shares nothing keeps the old content until Close, while the object
// behaves as a file open on the new content.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/fault_injection.h"
#include "platform/fs/file_find.h"
#include "support/temp_tree.h"
#include "support/thrown_error.h"

namespace {

using dtesk::platform::FaultKind;
using dtesk::platform::ScopedFault;
using dtesk::test::TempTree;
using dtesk::test::ThrownError;

constexpr UINT kCreateWrite = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;
constexpr UINT kCreateReadWriteCompat =
    CFile::modeCreate | CFile::modeReadWrite | CFile::shareCompat;

// Every name a search of `pattern` hands out (dots left out).
std::vector<std::string> Found(const std::string& pattern) {
  std::vector<std::string> names;
  CFileFind finder;
  for (BOOL more = finder.FindFile(pattern.c_str()); more;) {
    more = finder.FindNextFile();
    if (!finder.IsDots()) names.push_back(finder.GetFileName().GetString());
  }
  return names;
}

TEST(AllOrNothingTest, TheOldFileIsWhatEveryoneSeesUntilClose) {
  for (const UINT mode : {kCreateWrite, kCreateReadWriteCompat}) {
    TempTree tree;
    tree.WriteFile("P/Main.prg", "old", 0640);
    tree.SetDosAttributeValue("P/Main.prg", "0x0");
    ASSERT_EQ(::setxattr(tree.Posix("P/Main.prg").c_str(), "user.other", "kept", 4, 0), 0);
    CFileStatus before;
    ASSERT_TRUE(CFile::GetStatus(tree.Win("P/Main.prg").c_str(), before));

    CFile file;
    ASSERT_TRUE(file.Open(tree.Win("p\\main.prg").c_str(), mode)) << mode;
    EXPECT_EQ(file.GetFilePath(), CString(tree.Win("p/Main.prg").c_str()));  // the real file's path
    EXPECT_EQ(file.GetLength(), 0u);
    file.Write("new content", 11);
    EXPECT_EQ(file.GetLength(), 11u);
    if (mode == kCreateReadWriteCompat) {
      EXPECT_EQ(file.Seek(4, CFile::begin), 4u);
      char read[8] = {};
      EXPECT_EQ(file.Read(read, 7), 7u);
      EXPECT_STREQ(read, "content");
    }
    file.SetLength(3);
    EXPECT_EQ(file.GetLength(), 3u);
    file.SeekToEnd();
    file.Write("!", 1);

    // The name, its status and searches show the old file only.
    EXPECT_EQ(tree.ReadFile("P/Main.prg"), "old");
    CFileStatus during;
    ASSERT_TRUE(CFile::GetStatus(tree.Win("P/Main.prg").c_str(), during));
    EXPECT_EQ(during.m_size, 3u);
    EXPECT_EQ(during.m_mtime, before.m_mtime);
    EXPECT_EQ(Found(tree.Win("P\\*")), std::vector<std::string>{"Main.prg"});
    // The real entry stays locked: no second open, no removal.
    CFile second;
    CFileException error;
    EXPECT_FALSE(second.Open(tree.Win("P/Main.prg").c_str(), CFile::modeRead | CFile::shareDenyNone,
                             &error));
    EXPECT_EQ(error.m_lOsError, 32);
    EXPECT_EQ(ThrownError([&] { CFile::Remove(tree.Win("P/Main.prg").c_str()); }), 32);

    file.Close();
    EXPECT_EQ(tree.ReadFile("P/Main.prg"), "new!");
    EXPECT_EQ(tree.List("P"), std::vector<std::string>{"Main.prg"});
    EXPECT_EQ(tree.Mode("P/Main.prg"), 0640u);
    EXPECT_EQ(tree.DosAttributeValue("P/Main.prg"), "0x20");
    char value[8] = {};
    EXPECT_EQ(::getxattr(tree.Posix("P/Main.prg").c_str(), "user.other", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
}

// Each way of ending without a commit, on an existing file and on one the open creates.
TEST(AllOrNothingTest, EndingWithoutACommitLeavesTheFileAsBefore) {
  enum class End { abort, failedWrite, destroyedWhileUnwinding };
  for (const End end : {End::abort, End::failedWrite, End::destroyedWhileUnwinding}) {
    for (const bool existed : {true, false}) {
      TempTree tree;
      if (existed) tree.WriteFile("a.dat", "old");
      tree.WriteFile("other.dat", "other");
      const std::string label =
          std::to_string(static_cast<int>(end)) + (existed ? " existing" : " new");
      try {
        CFile file;
        ASSERT_TRUE(file.Open(tree.Win("A.DAT").c_str(), kCreateWrite)) << label;
        file.Write("partial", 7);
        switch (end) {
          case End::abort:
            file.Abort();
            break;
          case End::failedWrite: {
            {
              ScopedFault full(FaultKind::write, 1, ENOSPC);
              EXPECT_EQ(ThrownError([&] { file.Write("more", 4); }), 112) << label;
            }
            file.Write("more", 4);  // a later write succeeds, but the content is not whole
            EXPECT_EQ(ThrownError([&] { file.Close(); }), 0)
                << label << ": reported once, by the write";
            break;
          }
          case End::destroyedWhileUnwinding:
            throw std::runtime_error("unwinding");
        }
      } catch (const std::runtime_error&) {
      }
      const std::vector<std::string> expected = existed
                                                    ? std::vector<std::string>{"a.dat", "other.dat"}
                                                    : std::vector<std::string>{"other.dat"};
      EXPECT_EQ(tree.List(), expected) << label;
      if (existed) {
        EXPECT_EQ(tree.ReadFile("a.dat"), "old") << label;
      }
    }
  }
}

TEST(AllOrNothingTest, DestructionOutsideUnwindingCommitsAsCloseDoes) {
  TempTree tree;
  tree.WriteFile("a.dat", "old");
  {
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win("a.dat").c_str(), kCreateWrite));
    file.Write("new", 3);
  }
  EXPECT_EQ(tree.ReadFile("a.dat"), "new");
  {
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win("b.dat").c_str(), kCreateWrite));
  }
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"a.dat", "b.dat"}));
  EXPECT_EQ(tree.ReadFile("b.dat"), "");
}

// The private file lies beside the entry, and no search, listing or open of the layer shows it.
TEST(AllOrNothingTest, ThePrivateFileIsNeverListed) {
  TempTree tree;
  tree.WriteFile("a.dat", "old");
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win("a.dat").c_str(), kCreateWrite));
  file.Write("new", 3);
  const std::vector<std::string> onDisk = tree.List();
  ASSERT_EQ(onDisk.size(), 2u);
  EXPECT_EQ(onDisk[0].rfind(".~dtesk-", 0), 0u) << onDisk[0];
  EXPECT_EQ(Found(tree.Win("*")), std::vector<std::string>{"a.dat"});
  EXPECT_EQ(Found(tree.Win(".*")), std::vector<std::string>{});
  crt::_finddata_t data{};
  const std::intptr_t search = crt::_findfirst(tree.Win(".~*").c_str(), &data);
  EXPECT_EQ(search, -1);
  if (search != -1) crt::_findclose(search);
  CFile byName;
  CFileException error;
  EXPECT_FALSE(byName.Open(tree.Win(onDisk[0]).c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_lOsError, 2);
  // A new file has no name until it is whole.
  CFile fresh;
  ASSERT_TRUE(fresh.Open(tree.Win("b.dat").c_str(), kCreateWrite));
  fresh.Write("b", 1);
  EXPECT_EQ(Found(tree.Win("*")), std::vector<std::string>{"a.dat"});
  EXPECT_FALSE(tree.Exists("b.dat"));
  fresh.Close();
  file.Close();
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"a.dat", "b.dat"}));
  EXPECT_EQ(tree.ReadFile("a.dat"), "new");
  EXPECT_EQ(tree.ReadFile("b.dat"), "b");
}

// Only names of the private files' own shape are hidden: a user's file that merely starts alike is
// listed and opened as any other.
TEST(AllOrNothingTest, ANameThatOnlyStartsLikeAPrivateFileIsListed) {
  TempTree tree;
  tree.WriteFile(".~dtesk-notes", "mine");
  tree.WriteFile(".~dtesk-0123456789ABCDEF", "mine too");
  EXPECT_EQ(Found(tree.Win(".~*")),
            (std::vector<std::string>{".~dtesk-0123456789ABCDEF", ".~dtesk-notes"}));
  CFile file;
  EXPECT_TRUE(file.Open(tree.Win(".~dtesk-notes").c_str(), CFile::modeRead));
}

// A name that appeared, in any case, while a new file was written is not replaced: whether the
// file's directory was named in its own spelling, in another, or through a link to it.
TEST(AllOrNothingTest, ANewFileDoesNotReplaceAnEntryThatAppearedMeanwhile) {
  struct Case {
    const char* opened;    // the new file's Windows path in the tree
    const char* appeared;  // the name another program gives an entry in "sub" meanwhile
  };
  for (const Case& c : {Case{"sub\\new.dat", "new.dat"}, Case{"sub\\new.dat", "NEW.DAT"},
                        Case{"SUB\\new.dat", "NEW.DAT"}, Case{"via\\new.dat", "New.Dat"}}) {
    TempTree tree;
    tree.MakeDir("sub");
    ASSERT_EQ(::symlink("sub", tree.Posix("via").c_str()), 0);
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win(c.opened).c_str(), kCreateWrite)) << c.opened;
    file.Write("mine", 4);
    tree.WriteFile(std::string("sub/") + c.appeared, "theirs");
    EXPECT_EQ(ThrownError([&] { file.Close(); }), 80) << c.opened << ", " << c.appeared;
    EXPECT_EQ(tree.List("sub"), std::vector<std::string>{c.appeared}) << c.opened;
    EXPECT_EQ(tree.ReadFile(std::string("sub/") + c.appeared), "theirs");
  }
}

// A rename would split a hard-linked file from its other names and put a file in place of a
// symbolic link: both are truncated and written in place, as a plain create does.
TEST(AllOrNothingTest, HardLinksAndSymbolicLinksAreRewrittenInPlace) {
  TempTree tree;
  tree.WriteFile("target.dat", "old");
  ASSERT_EQ(::link(tree.Posix("target.dat").c_str(), tree.Posix("hard.dat").c_str()), 0);
  ASSERT_EQ(::symlink("target.dat", tree.Posix("soft.dat").c_str()), 0);
  for (const char* name : {"hard.dat", "soft.dat"}) {
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win(name).c_str(), kCreateWrite)) << name;
    EXPECT_EQ(tree.ReadFile("target.dat"), "") << name << ": truncated at the open";
    file.Write(name, 8);
    file.Close();
    EXPECT_EQ(tree.ReadFile("target.dat"), name);
    EXPECT_EQ(tree.ReadFile("hard.dat"), name);
    struct stat st {};
    ASSERT_EQ(::lstat(tree.Posix("soft.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(tree.Posix("target.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
  }
}

// Other create opens write in place as before.
TEST(AllOrNothingTest, SharingOrNonTruncatingCreatesWriteInPlace) {
  for (const UINT mode :
       {CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite,
        CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone,
        CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareExclusive}) {
    TempTree tree;
    tree.WriteFile("a.dat", "old");
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win("a.dat").c_str(), mode)) << mode;
    file.SeekToEnd();
    file.Write("+", 1);
    const bool truncates = !(mode & CFile::modeNoTruncate);
    EXPECT_EQ(tree.ReadFile("a.dat"), truncates ? "+" : "old+") << mode;
  }
}

// A file system that is really full: a tmpfs of its own, mounted over a directory of the tree.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("full");
    if (::mount("tmpfs", tree.Posix("full").c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(errno) << "); needs root";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(tree.Posix("full").c_str(), MNT_DETACH);
  }
  TempTree tree;
  bool mounted = false;
};

TEST_F(FullDisk, AWriteThatRunsOutOfSpaceKeepsTheOldFile) {
  const std::string old(100, 'o');
  tree.WriteFile("full/notes.dat", old);
  const std::string block(64 * 1024, 'n');
  for (const bool existed : {true, false}) {
    const std::string name = existed ? "full/notes.dat" : "full/fresh.dat";
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win(name).c_str(), kCreateWrite)) << name;
    LONG error = 0;
    for (int i = 0; i < 64 && error == 0; ++i) {
      error = ThrownError([&] { file.Write(block.data(), static_cast<UINT>(block.size())); });
    }
    EXPECT_EQ(error, 112) << name;
    EXPECT_EQ(ThrownError([&] { file.Close(); }), 0) << name;
  }
  EXPECT_EQ(tree.List("full"), std::vector<std::string>{"notes.dat"});
  EXPECT_EQ(tree.ReadFile("full/notes.dat"), old);
  // Everything the failed writes took is given back: a file that fits is written whole.
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win("full/notes.dat").c_str(), kCreateWrite));
  file.Write(block.data(), static_cast<UINT>(block.size()));
  file.Close();
  EXPECT_EQ(tree.ReadFile("full/notes.dat"), block);
}

}  // namespace
