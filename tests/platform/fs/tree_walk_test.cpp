#include "platform/fs/tree_walk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "dtesk/codepage.h"
#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/file_find.h"
#include "platform/fs/walk_removal.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::DirectoryHandle;
using dtesk::platform::EntryType;
using dtesk::platform::WalkEntry;
using dtesk::test::TempTree;

// The DT_* types a listing of a directory hands out.
constexpr unsigned char kDirectoryType = 4;
constexpr unsigned char kFileType = 8;

TEST(TreeWalkTest, ClearsATree) {
  TempTree tree;
  tree.WriteFile("Project/A/one.txt", "1");
  tree.WriteFile("Project/A/B/two.txt", "2", 0444);
  tree.WriteFile("Project/A/B/hidden.txt", "3");
  tree.SetDosAttributes("Project/A/B/hidden.txt", 0x23);
  tree.WriteFile("Project/top.txt", "4");
  tree.WriteFile("outside.txt", "keep");
  DirectoryHandle project;
  ASSERT_EQ(project.Open(tree.Win("PROJECT").c_str()), 0u);
  DirectoryHandle a;
  ASSERT_EQ(project.OpenChild("a", a), 0u);  // without regard to case
  std::vector<WalkEntry> entries;
  ASSERT_EQ(a.List(entries), 0u);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "B");
  EXPECT_EQ(entries[0].type, EntryType::directory);
  EXPECT_EQ(entries[0].attributes & 0x10u, 0x10u);
  EXPECT_EQ(entries[1].name, "one.txt");
  EXPECT_EQ(entries[1].type, EntryType::file);
  DirectoryHandle child;
  EXPECT_EQ(a.OpenChild("one.txt", child), 267u);
  EXPECT_EQ(a.OpenChild("none", child), 2u);
  a = DirectoryHandle();  // on Windows a handle keeps its directory from being removed
  EXPECT_EQ(Clear(project), 0u);
  EXPECT_TRUE(tree.List("Project").empty());
  EXPECT_EQ(tree.ReadFile("outside.txt"), "keep");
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
// the two calls it stands for, for each kind of entry.
TEST(TreeWalkTest, RemovingAFileMadeWritableEqualsChmodThenRemove) {
  TempTree tree;
  CFile holders[6];
  int held = 0;
  for (const std::string d : kRemovalSides) {
    tree.WriteFile(d + "/plain.txt", "p");
    tree.WriteFile(d + "/ro.txt", "r", 0444);
    tree.WriteFile(d + "/stored_ro.txt", "s");
    tree.SetDosAttributes(d + "/stored_ro.txt", 0x21);
    tree.WriteFile(d + "/hidden_ro.txt", "h", 0444);
    tree.SetDosAttributes(d + "/hidden_ro.txt", 0x23);
    tree.WriteFile(d + "/open.txt", "o");
    tree.WriteFile(d + "/open_ro.txt", "o", 0444);
    tree.WriteFile(d + "/plain2.txt", "p");
    tree.MakeDir(d + "/dir");
    for (const char* name : {"open.txt", "open_ro.txt"}) {
      const std::string path = tree.Win(d + "/" + name);
      ASSERT_TRUE(holders[held++].Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
    }
  }
  ExpectRemovalsAgree(tree, {"plain.txt", "ro.txt", "stored_ro.txt", "hidden_ro.txt", "open.txt",
                             "open_ro.txt", "dir", "missing", "a|b", "PLAIN2.TXT"});
}

// The listing of a directory by its own path: every entry but "." and "..", with its type as
// listed, and in step with the disk when the directory is listed again after a change.
TEST(TreeWalkTest, ListsAPosixDirectoryInStepWithTheDisk) {
  TempTree tree;
  tree.WriteFile("Dir/a.txt");
  tree.MakeDir("Dir/Sub");
  auto list = [&](const std::string& directory, std::map<std::string, unsigned char>& entries) {
    entries.clear();
    return dtesk::platform::ListPosixDirectory(directory, false,
                                               [&](std::string_view name, unsigned char type) {
                                                 entries.emplace(std::string(name), type);
                                               });
  };
  std::map<std::string, unsigned char> entries;
  ASSERT_EQ(list(tree.Posix("Dir"), entries), 0);
  const std::map<std::string, unsigned char> listed{{"Sub", kDirectoryType}, {"a.txt", kFileType}};
  EXPECT_EQ(entries, listed);

  tree.WriteFile("Dir/b.txt");
  tree.Remove("Dir/a.txt");
  ASSERT_EQ(list(tree.Posix("Dir"), entries), 0);
  EXPECT_EQ(entries.count("a.txt"), 0u);
  EXPECT_EQ(entries.count("b.txt"), 1u);

  EXPECT_EQ(list(tree.Posix("missing"), entries), ENOENT);
  EXPECT_TRUE(entries.empty());
  EXPECT_NE(list(tree.Posix("Dir/b.txt"), entries), 0);  // not a directory
  EXPECT_TRUE(entries.empty());
}

}  // namespace
