#include "platform/fs/tree_walk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/fs/file.h"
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

}  // namespace
