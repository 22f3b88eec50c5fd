#include "platform/fs/entry_query.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "dtesk/drive_map.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::EntryType;
using dtesk::platform::EntryTypeNoFollow;
using dtesk::platform::IsFileSystemRoot;
using dtesk::platform::SameEntry;
using dtesk::test::TempTree;

// A tree with links of every kind, a hard link and a FIFO.
class EntryQueryPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFile("Dir/File.txt");
    tree.WriteFile("Other.txt");
    ASSERT_EQ(::symlink("Dir/File.txt", tree.Posix("FileLink").c_str()), 0);
    ASSERT_EQ(::symlink("Dir", tree.Posix("DirLink").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", tree.Posix("Dangling").c_str()), 0);
    ASSERT_EQ(::link(tree.Posix("Other.txt").c_str(), tree.Posix("Hard.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo(tree.Posix("Fifo").c_str(), 0644), 0);
  }
  TempTree tree;
};

// A link is never taken for what it leads to, and a link through which the path goes earlier on
// is followed as a directory on the way.
TEST_F(EntryQueryPosixTest, GivesTheTypeOfALinkItself) {
  const struct {
    const char* path;
    std::optional<EntryType> type;
  } cases[] = {
      {"filelink", EntryType::fileLink},
      {"DirLink", EntryType::directoryLink},
      {"dirlink\\file.txt", EntryType::file},  // a link on the way is a directory
      {"Dangling", EntryType::fileLink},       // leads nowhere
      {"fifo", EntryType::other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntryTypeNoFollow(tree.Win(c.path)), c.type) << c.path;
  }
  EXPECT_EQ(EntryTypeNoFollow(tree.Win()), EntryType::directory);  // the drive root
}

// Links are followed; a hard link is the entry itself.
TEST_F(EntryQueryPosixTest, TakesLinksAndHardLinksForTheEntryTheyName) {
  const struct {
    const char* first;
    const char* second;
    bool same;
  } cases[] = {
      {"Other.txt", "hard.txt", true},
      {"FileLink", "dir\\file.txt", true},
      {"DirLink", "Dir", true},
      {"Dangling", "Dangling", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameEntry(tree.Win(c.first), tree.Win(c.second)), c.same)
        << c.first << " " << c.second;
  }
}

// The POSIX root is a file-system root by whichever drive or link it is reached; a drive root
// mapped elsewhere and a directory below the root are not.
TEST_F(EntryQueryPosixTest, KnowsTheFileSystemRootByAnyPath) {
  ASSERT_EQ(::symlink("/", tree.Posix("Top").c_str()), 0);
  ASSERT_TRUE(dtesk::platform::MapDrive('R', "/"));
  EXPECT_TRUE(IsFileSystemRoot("R:\\"));
  EXPECT_TRUE(IsFileSystemRoot("R:\\tmp\\.."));
  EXPECT_TRUE(IsFileSystemRoot(tree.Win("top")));
  EXPECT_FALSE(IsFileSystemRoot("R:\\tmp"));
  EXPECT_FALSE(IsFileSystemRoot(tree.Win()));
  EXPECT_FALSE(IsFileSystemRoot(tree.Win("Dir")));
  EXPECT_FALSE(IsFileSystemRoot("Q:\\"));  // not mapped
  dtesk::platform::UnmapDrive('R');
}

}  // namespace
