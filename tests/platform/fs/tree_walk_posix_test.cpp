#include "platform/fs/tree_walk.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "dtesk/codepage.h"
#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/file_find.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::DirectoryHandle;
using dtesk::platform::EntryType;
using dtesk::platform::WalkEntry;
using dtesk::test::TempTree;

// Removes everything below `directory` through handles, as a tree delete does.
DWORD Clear(const DirectoryHandle& directory) {
  std::vector<WalkEntry> entries;
  if (DWORD error = directory.List(entries)) return error;
  for (const WalkEntry& entry : entries) {
    DWORD error = 0;
    if (entry.type == EntryType::directory) {
      DirectoryHandle child;
      error = directory.OpenChild(entry.name.c_str(), child);
      if (!error) error = Clear(child);
      if (!error) error = directory.RemoveDirectory(entry.name.c_str());
    } else if (entry.type == EntryType::directoryLink) {
      error = directory.RemoveDirectory(entry.name.c_str());
    } else {
      directory.MakeWritable(entry.name.c_str());
      error = directory.RemoveFile(entry.name.c_str());
    }
    if (error) return error;
  }
  return 0;
}

TEST(TreeWalkTest, ClearsATreeWithoutFollowingLinks) {
  TempTree tree;
  tree.WriteFile("Project/A/one.txt", "1");
  tree.WriteFile("Project/A/B/two.txt", "2", 0444);
  tree.WriteFile("outside/precious.txt", "keep");
  ASSERT_EQ(::symlink(tree.Posix("outside").c_str(), tree.Posix("Project/A/link").c_str()), 0);
  DirectoryHandle project;
  ASSERT_EQ(project.Open(tree.Win("PROJECT").c_str()), 0u);
  std::vector<WalkEntry> entries;
  DirectoryHandle a;
  ASSERT_EQ(project.OpenChild("a", a), 0u);
  ASSERT_EQ(a.List(entries), 0u);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].name, "link");
  EXPECT_EQ(entries[1].type, EntryType::directoryLink);
  EXPECT_EQ(entries[1].attributes & 0x410u, 0x410u);
  DirectoryHandle through;
  EXPECT_EQ(a.OpenChild("link", through), 267u);  // a link is never entered
  EXPECT_EQ(Clear(project), 0u);
  EXPECT_TRUE(tree.List("Project").empty());
  EXPECT_EQ(tree.ReadFile("outside/precious.txt"), "keep");
}

// A walk meets the entries in the order a search lists them (NTFS order), names outside ASCII
// included.
TEST(TreeWalkTest, ListsInTheOrderOfASearch) {
  TempTree tree;
  for (const char* name : {"ｱ", "b", "Ａ", "表", "あ", "A.x", "β"}) {
    tree.WriteFile(std::string("Dir/") + name);
  }
  DirectoryHandle directory;
  ASSERT_EQ(directory.Open(tree.Win("DIR").c_str()), 0u);
  std::vector<WalkEntry> entries;
  ASSERT_EQ(directory.List(entries), 0u);
  std::vector<std::string> walked;
  for (const WalkEntry& entry : entries) walked.push_back(entry.name);
  std::vector<std::string> searched;
  CFileFind find;
  BOOL more = find.FindFile(tree.Win("Dir\\*").c_str());
  while (more) {
    more = find.FindNextFile();
    if (!find.IsDots()) searched.emplace_back(find.GetFileName().GetString());
  }
  EXPECT_EQ(walked, searched);
  ASSERT_EQ(walked.size(), 7u);
  EXPECT_EQ(walked[2], dtesk::platform::FromUtf8("β"));  // after the ASCII names, before あ
}

TEST(TreeWalkTest, ADirectorySwappedForALinkIsNotFollowed) {
  TempTree tree;
  tree.WriteFile("Project/Sub/x.txt", "x");
  tree.WriteFile("outside/y.txt", "y");
  DirectoryHandle project;
  ASSERT_EQ(project.Open(tree.Win("Project").c_str()), 0u);
  std::vector<WalkEntry> entries;
  ASSERT_EQ(project.List(entries), 0u);
  ASSERT_EQ(entries[0].type, EntryType::directory);
  // Between listing and descending, the directory is replaced by a link to elsewhere.
  ASSERT_EQ(::rename(tree.Posix("Project/Sub").c_str(), tree.Posix("moved").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Posix("outside").c_str(), tree.Posix("Project/Sub").c_str()), 0);
  DirectoryHandle sub;
  EXPECT_EQ(project.OpenChild("Sub", sub), 267u);
  EXPECT_EQ(project.RemoveFile("Sub"), 0u);  // the link goes as an entry
  EXPECT_EQ(tree.ReadFile("outside/y.txt"), "y");
}

TEST(TreeWalkTest, RefusalsMatchThePathCalls) {
  TempTree tree;
  tree.WriteFile("d/ro.txt", "", 0444);
  tree.WriteFile("d/full/x", "");
  tree.WriteFile("d/open.txt", "");
  DirectoryHandle d;
  ASSERT_EQ(d.Open(tree.Win("d").c_str()), 0u);
  CFile holder;
  ASSERT_TRUE(holder.Open(tree.Win("d\\open.txt").c_str(), CFile::modeRead | CFile::shareDenyNone));
  EXPECT_EQ(d.RemoveFile("ro.txt"), 5u);
  EXPECT_EQ(d.RemoveFile("open.txt"), 32u);
  EXPECT_EQ(d.RemoveFile("full"), 5u);
  EXPECT_EQ(d.RemoveDirectory("full"), 145u);
  EXPECT_EQ(d.RemoveFile("none"), 2u);
  EXPECT_EQ(d.RemoveFile("a|b"), 123u);
  DirectoryHandle missing;
  EXPECT_EQ(missing.Open(tree.Win("none\\x").c_str()), 3u);
  EXPECT_EQ(missing.Open(tree.Win("d\\ro.txt").c_str()), 267u);
}

// A clear's removal of a file in one call, by path and through a handle on its directory, against
// the two calls it stands for: the same answer and the same entries, modes and stored attributes
// left, for each kind of entry.
TEST(TreeWalkTest, RemovingAFileMadeWritableEqualsChmodThenRemove) {
  TempTree tree;
  const char* const names[] = {"plain.txt", "ro.txt",      "stored_ro.txt", "hidden_ro.txt",
                               "open.txt",  "open_ro.txt", "filelink",      "dirlink",
                               "dir",       "missing",     "a|b",           "PLAIN2.TXT",
                               "trail."};
  const char* const sides[] = {"PATH", "HANDLE", "OLD"};
  CFile holders[6];
  int held = 0;
  for (const char* side : sides) {
    const std::string d = side;
    tree.WriteFile(d + "/plain.txt", "p");
    tree.WriteFile(d + "/ro.txt", "r", 0444);
    tree.WriteFile(d + "/stored_ro.txt", "s");
    tree.SetDosAttributes(d + "/stored_ro.txt", 0x21);
    tree.WriteFile(d + "/hidden_ro.txt", "h", 0444);
    tree.SetDosAttributes(d + "/hidden_ro.txt", 0x23);
    tree.WriteFile(d + "/open.txt", "o");
    tree.WriteFile(d + "/open_ro.txt", "o", 0444);
    tree.WriteFile(d + "/plain2.txt", "p");
    tree.WriteFile(d + "/trail.", "t");  // its Windows path names "trail", which is not there
    tree.MakeDir(d + "/dir");
    tree.WriteFile(d + "/target/ro.txt", "t", 0444);
    ASSERT_EQ(
        ::symlink(tree.Posix(d + "/target/ro.txt").c_str(), tree.Posix(d + "/filelink").c_str()),
        0);
    ASSERT_EQ(::symlink(tree.Posix(d + "/target").c_str(), tree.Posix(d + "/dirlink").c_str()), 0);
    for (const char* name : {"open.txt", "open_ro.txt"}) {
      const std::string path = tree.Win(d + "/" + name);
      ASSERT_TRUE(holders[held++].Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
    }
  }
  DirectoryHandle handle;
  ASSERT_EQ(handle.Open(tree.Win("HANDLE").c_str()), 0u);
  for (const char* name : names) {
    const std::string byPath = tree.Win(std::string("PATH\\") + name);
    const std::string byHandle = tree.Win(std::string("HANDLE\\") + name);
    const std::string oldPath = tree.Win(std::string("OLD\\") + name);
    const DWORD answer = dtesk::platform::RemoveFileMadeWritable(byPath);
    EXPECT_EQ(answer == 0 ? 0u : GetLastError(), answer) << name;
    const DWORD handleAnswer = handle.RemoveFileMadeWritable(name, byHandle);
    EXPECT_EQ(handleAnswer == 0 ? 0u : GetLastError(), handleAnswer) << name;
    struct stat own {};
    const std::string oldPosix = tree.Posix(std::string("OLD/") + name);
    const bool link = ::lstat(oldPosix.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    if (!link) crt::_chmod(oldPath.c_str(), crt::_S_IREAD | crt::_S_IWRITE);
    const DWORD expected = crt::remove(oldPath.c_str()) == 0 ? 0u : GetLastError();
    EXPECT_EQ(answer, expected) << name;
    EXPECT_EQ(handleAnswer, expected) << name;
  }
  for (const char* side : {"PATH", "HANDLE"}) {
    const std::string d = side;
    EXPECT_EQ(tree.List(d), tree.List("OLD")) << side;
    for (const std::string& name : tree.List("OLD")) {
      EXPECT_EQ(tree.Mode(d + "/" + name), tree.Mode("OLD/" + name)) << side << " " << name;
      EXPECT_EQ(tree.DosAttributeValue(d + "/" + name), tree.DosAttributeValue("OLD/" + name))
          << side << " " << name;
    }
    EXPECT_EQ(tree.Mode(d + "/target/ro.txt"), 0444u) << "a link's target keeps its attributes";
  }
}

// The listing of a POSIX directory: every entry but "." and "..", with its type as listed, and in
// step with the disk when the directory is listed again after a change.
TEST(TreeWalkTest, ListsAPosixDirectoryInStepWithTheDisk) {
  TempTree tree;
  tree.WriteFile("Dir/a.txt");
  tree.MakeDir("Dir/Sub");
  ASSERT_EQ(::symlink("a.txt", tree.Posix("Dir/link").c_str()), 0);
  auto list = [&](const std::string& directory, std::map<std::string, unsigned char>& entries) {
    entries.clear();
    return dtesk::platform::ListPosixDirectory(directory, false,
                                               [&](std::string_view name, unsigned char type) {
                                                 entries.emplace(std::string(name), type);
                                               });
  };
  std::map<std::string, unsigned char> entries;
  ASSERT_EQ(list(tree.Posix("Dir"), entries), 0);
  const std::map<std::string, unsigned char> listed{
      {"Sub", DT_DIR}, {"a.txt", DT_REG}, {"link", DT_LNK}};
  EXPECT_EQ(entries, listed);

  tree.WriteFile("Dir/b.txt");
  ASSERT_EQ(::unlink(tree.Posix("Dir/a.txt").c_str()), 0);
  ASSERT_EQ(list(tree.Posix("Dir"), entries), 0);
  EXPECT_EQ(entries.count("a.txt"), 0u);
  EXPECT_EQ(entries.count("b.txt"), 1u);

  EXPECT_EQ(list(tree.Posix("missing"), entries), ENOENT);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(list(tree.Posix("Dir/b.txt"), entries), ENOTDIR);
}

}  // namespace
