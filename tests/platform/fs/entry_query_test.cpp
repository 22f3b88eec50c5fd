#include "platform/fs/entry_query.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/double_byte_path.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::EntryType;
using dtesk::platform::EntryTypeNoFollow;
using dtesk::platform::SameEntry;
using dtesk::test::TempTree;

// The type of a file or a directory reached by a name in another case than on disk; nothing for
// a path that names nothing.
TEST(EntryQueryTest, GivesTheTypeOfAFileOrDirectoryWhateverItsCase) {
  TempTree tree;
  tree.WriteFile("Dir/File.txt");
  const struct {
    const char* path;
    std::optional<EntryType> type;
  } cases[] = {
      {"dir\\file.TXT", EntryType::file},
      {"DIR", EntryType::directory},
      {"dir\\", EntryType::directory},
      {"missing", std::nullopt},
      {"missing\\file.txt", std::nullopt},
      {"dir\\file.txt\\below", std::nullopt},  // a file on the way
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntryTypeNoFollow(tree.Win(c.path)), c.type) << c.path;
  }
}

// One entry reached by two names in different case; never two entries that merely hold the
// same, nor a path that names nothing.
TEST(EntryQueryTest, TellsWhetherTwoPathsNameOneEntry) {
  TempTree tree;
  tree.WriteFile("Dir/File.txt", "same");
  tree.WriteFile("Other.txt", "same");
  const struct {
    const char* first;
    const char* second;
    bool same;
  } cases[] = {
      {"Dir\\File.txt", "DIR\\FILE.TXT", true},
      {"Dir", "dir\\", true},
      {"Other.txt", "Dir\\File.txt", false},
      {"missing", "missing", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameEntry(tree.Win(c.first), tree.Win(c.second)), c.same)
        << c.first << " " << c.second;
  }
}

// A path the layer refuses in every other call names nothing here either, whatever lies on disk: a
// full path of 260 bytes or more in the code page (its names double-byte, so that Windows itself
// would reach the directory), and a file's stream (on Windows "::$DATA" names the file's data).
TEST(EntryQueryTest, APathTheLayerRefusesNamesNothing) {
  TempTree tree;
  tree.WriteFile("File.txt");
  const dtesk::test::DoubleBytePath deep = dtesk::test::DoubleByteDirectories("Deep");
  tree.MakeDir(deep.onDisk);
  const std::string longPath = tree.Win(deep.inCodePage);
  ASSERT_GE(longPath.size(), 260u);
  const dtesk::test::DoubleBytePath shallow = dtesk::test::DoubleByteDirectories("Deep", 1);
  EXPECT_EQ(EntryTypeNoFollow(tree.Win(shallow.inCodePage)), EntryType::directory);
  for (const std::string& refused : {longPath, tree.Win("File.txt::$DATA")}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(EntryTypeNoFollow(refused), std::nullopt);
    EXPECT_FALSE(SameEntry(refused, refused));
  }
}

// The root of the system drive is a file-system root (on Linux C: is mapped to "/"); a directory
// below it is not.
TEST(EntryQueryTest, KnowsTheSystemDriveRoot) {
  TempTree tree;
  tree.MakeDir("Dir");
  EXPECT_TRUE(dtesk::platform::IsFileSystemRoot("C:\\"));
  EXPECT_FALSE(dtesk::platform::IsFileSystemRoot(tree.Win("Dir")));
}

}  // namespace
