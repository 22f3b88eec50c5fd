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

// A tree with an entry of every type, reached by names in another case than on disk.
class EntryQueryTest : public ::testing::Test {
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

// The entry's own type: a link is never taken for what it leads to, and a link through which the
// path goes earlier on is followed as a directory on the way.
TEST_F(EntryQueryTest, GivesTheTypeOfTheEntryItselfWhateverItsCase) {
  const struct {
    const char* path;
    std::optional<EntryType> type;
  } cases[] = {
      {"dir\\file.TXT", EntryType::file},
      {"DIR", EntryType::directory},
      {"dir\\", EntryType::directory},
      {"filelink", EntryType::fileLink},
      {"DirLink", EntryType::directoryLink},
      {"dirlink\\file.txt", EntryType::file},  // a link on the way is a directory
      {"Dangling", EntryType::fileLink},       // leads nowhere
      {"fifo", EntryType::other},
      {"missing", std::nullopt},
      {"missing\\file.txt", std::nullopt},
      {"dir\\file.txt\\below", std::nullopt},  // a file on the way
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntryTypeNoFollow(tree.Win(c.path)), c.type) << c.path;
  }
  EXPECT_EQ(EntryTypeNoFollow(tree.Win()), EntryType::directory);  // the drive root
}

// One entry reached by two names: another case, a hard link, a link followed; never two entries
// that merely hold the same, nor a path that names nothing.
TEST_F(EntryQueryTest, TellsWhetherTwoPathsNameOneEntry) {
  const struct {
    const char* first;
    const char* second;
    bool same;
  } cases[] = {
      {"Dir\\File.txt", "DIR\\FILE.TXT", true},
      {"Other.txt", "hard.txt", true},
      {"FileLink", "dir\\file.txt", true},
      {"DirLink", "Dir", true},
      {"Other.txt", "Dir\\File.txt", false},
      {"Dangling", "Dangling", false},
      {"missing", "missing", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameEntry(tree.Win(c.first), tree.Win(c.second)), c.same)
        << c.first << " " << c.second;
  }
}

// The POSIX root is a file-system root by whichever drive or link it is reached; a drive root
// mapped elsewhere and a directory below the root are not.
TEST_F(EntryQueryTest, KnowsTheFileSystemRootByAnyPath) {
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
