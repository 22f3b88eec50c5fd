/*
 * Checks that walking and clearing a directory on POSIX treats symbolic links as entries in their
 * own right. Each test builds its own TempTree and plants links in it, then works through
 * DirectoryHandle, which answers with Windows error codes, or through ListPosixDirectory, which
 * answers with an errno value. The removal tests go through the shared helpers Clear and
 * ExpectRemovalsAgree and then look at the link targets, which must be unchanged.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "dtesk/last_error.h"
#include "platform/fs/tree_walk.h"
#include "platform/fs/walk_removal.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::DirectoryHandle;
using dtesk::platform::EntryType;
using dtesk::platform::WalkEntry;
using dtesk::test::TempTree;

TEST(TreeWalkTest, ClearsATreeWithoutFollowingLinks) {
  TempTree tree;
  tree.WriteFile("Project/A/one.txt", "1");
  // Mode 0444 makes the file read-only, so Clear succeeds only because it calls MakeWritable
  // before RemoveFile.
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
  // The listing comes back ordered as B, link, one.txt, which puts the link at index 1.
  EXPECT_EQ(entries[1].name, "link");
  EXPECT_EQ(entries[1].type, EntryType::directoryLink);
  EXPECT_EQ(entries[1].attributes & 0x410u, 0x410u);
  DirectoryHandle through;
  EXPECT_EQ(a.OpenChild("link", through), 267u);  // a link is never entered
  // Clear takes the directoryLink branch for the link and removes it with RemoveDirectory, without
  // opening it.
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
  // The earlier listing still says directory, so the refusal has to come from a check made at the
  // moment of opening.
  EXPECT_EQ(project.OpenChild("Sub", sub), 267u);
  EXPECT_EQ(project.RemoveFile("Sub"), 0u);  // the link goes as an entry
  EXPECT_EQ(tree.ReadFile("outside/y.txt"), "y");
}

// A clear removes a link as itself, never its target, and a name Windows cannot spell ("trail.",
// whose Windows path names "trail") as the path calls do.
TEST(TreeWalkTest, RemovingLinksMadeWritableEqualsChmodThenRemove) {
  TempTree tree;
  for (const std::string d : kRemovalSides) {
    tree.WriteFile(d + "/trail.", "t");
    tree.WriteFile(d + "/target/ro.txt", "t", 0444);
    ASSERT_EQ(
        ::symlink(tree.Posix(d + "/target/ro.txt").c_str(), tree.Posix(d + "/filelink").c_str()),
        0);
    ASSERT_EQ(::symlink(tree.Posix(d + "/target").c_str(), tree.Posix(d + "/dirlink").c_str()), 0);
  }
  // Both links skip the _chmod on the OLD side, because it would follow them and make
  // target/ro.txt writable.
  ExpectRemovalsAgree(tree, {"filelink", "dirlink", "trail."}, {"filelink", "dirlink"});
  // Agreement between the three sides would also hold if all of them had changed the target, so
  // its mode is checked outright.
  for (const std::string d : kRemovalSides) {
    EXPECT_EQ(tree.Mode(d + "/target/ro.txt"), 0444u) << "a link's target keeps its attributes";
  }
}

// A listing by path reports a link as a link, without following it, and a file as no directory.
TEST(TreeWalkTest, ListsALinkInAPosixDirectoryAsALink) {
  TempTree tree;
  tree.WriteFile("Dir/a.txt");
  // The link resolves to a regular file, so a listing that followed it would report DT_REG instead
  // of DT_LNK.
  ASSERT_EQ(::symlink("a.txt", tree.Posix("Dir/link").c_str()), 0);
  std::map<std::string, unsigned char> entries;
  ASSERT_EQ(dtesk::platform::ListPosixDirectory(tree.Posix("Dir"), false,
                                                [&](std::string_view name, unsigned char type) {
                                                  entries.emplace(std::string(name), type);
                                                }),
            0);
  const std::map<std::string, unsigned char> listed{{"a.txt", DT_REG}, {"link", DT_LNK}};
  EXPECT_EQ(entries, listed);
  EXPECT_EQ(dtesk::platform::ListPosixDirectory(tree.Posix("Dir/a.txt"), false,
                                                [](std::string_view, unsigned char) {}),
            ENOTDIR);
}

}  // namespace
